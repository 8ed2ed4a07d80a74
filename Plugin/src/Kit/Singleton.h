#pragma once

// The single-instance base: the instance is made on first use and lives until the process ends.
template <class T> class ISingleton {
  public:
    static T* GetSingleton() {
        static T* const instance = new T();
        return instance;
    }

  protected:
    ISingleton() = default;
    ~ISingleton() = default;
    ISingleton(const ISingleton&) = delete;
    ISingleton& operator=(const ISingleton&) = delete;
};
