#pragma once
#include <cstddef>
#include <cstdint>

#include "Game/GameHost.h"

// Our own stand-ins for the game's event-sink types.
namespace RE {

enum class BSEventNotifyControl : std::uint32_t { kContinue = 0, kStop = 1 };

struct MenuOpenCloseEvent {
    GameString menuName; // @0
    bool opening;        // @8
};
static_assert(offsetof(MenuOpenCloseEvent, opening) == 8);

template <class Event> class BSTEventSource;

namespace BSTEventDetail {
// The game calls slot 0 as the sink's destructor and slot 1 as its event handler. A C++ virtual
// destructor would take two slots under the Itanium ABI (MinGW, POSIX) and one under MSVC, so slot 0
// is an explicit stand-in with the Microsoft destructor's shape, and the real destructor is not
// virtual: the game never destroys a sink.
class SinkBase {
  public:
    virtual void* DestroySink(std::uint32_t flags) { return flags ? nullptr : this; }

  protected:
    SinkBase() = default;
    ~SinkBase() = default;
};
} // namespace BSTEventDetail

template <class Event> class BSTEventSink : public BSTEventDetail::SinkBase {
  public:
    virtual BSEventNotifyControl ProcessEvent(const Event& event, BSTEventSource<Event>* source) = 0;

  protected:
    ~BSTEventSink() = default;
};

} // namespace RE
