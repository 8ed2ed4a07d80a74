#pragma once
#include <cstdint>
#include <string_view>

// The game's interned string handle: one pointer-sized slot, null when empty.
struct GameString {
    const void* entry = nullptr;
};
static_assert(sizeof(GameString) == sizeof(void*));

// A game form record (the player, a global variable); owned by the game, never freed here.
using GameForm = void*;
// The game's record of one actor value.
using ActorValueHandle = const void*;

// The one place where the plugin touches the game. Each operation is bound once, on first use
// (the console function already while the library loads), through its address-library ID.
namespace GameHost {

void RunConsoleCommand(const char* line);
void MakeGameString(GameString* slot, const char* text);
void ReleaseGameString(GameString* slot);
GameForm FindFormByEditorID(const GameString* slot);
GameForm* PlayerSlot();
void** MenuManagerSlot();
bool IsMenuOpen(void* menuManager, const GameString* name);
void AddMenuEventSink(void* eventSource, void* sink);
void* ActorValueTable();

// The menu open/close event source of a menu manager; null for a null manager.
void* MenuEventSource(void* menuManager);
ActorValueHandle SpeedMultHandle();
ActorValueHandle FallSpeedMultHandle();

std::uint32_t FormID(GameForm form);
std::uint8_t FormType(GameForm form);
float ReadGlobalValue(GameForm global);
std::string_view GameStringText(const GameString* slot);
float ReadActorValue(GameForm actor, ActorValueHandle handle);
void WriteActorValue(GameForm actor, ActorValueHandle handle, float value);

// Binds the console function; called while the library loads.
void BindAtLoad();

// A game string made from a text and released when it goes out of scope, on every path.
class HeldString {
  public:
    explicit HeldString(const char* text) { MakeGameString(&slot, text); }
    ~HeldString() { ReleaseGameString(&slot); }
    HeldString(const HeldString&) = delete;
    HeldString& operator=(const HeldString&) = delete;

    const GameString* get() const { return &slot; }

  private:
    GameString slot{};
};

} // namespace GameHost
