/*
 * Reaches into the running game: turns address-library IDs into callable functions and variables,
 * and reads fields of game objects at fixed byte offsets. A wrapper looks its address up through
 * AddressOf on first use and keeps it in a function-local static, so later calls go straight to
 * the game. Actor values take another path: the function comes from the object's own virtual table
 * at each call.
 */
#include "Game/GameHost.h"

#include "Game/GameAddress.h"
#include "Game/GameOffsets.h"

#include <cstring>

namespace GameHost {

namespace {
namespace Id = GameOffsets::Id;

// Copies the bytes out, so the field needs no particular alignment or declared type. The object
// must not be null: nothing here checks it.
template <class T> T ReadAt(const void* object, std::uintptr_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::byte*>(object) + offset, sizeof value);
    return value;
}

// The cast takes the signature on trust: Function must match the game's function in parameters and
// return type, or the call corrupts its arguments.
template <class Function> Function Bind(std::uint64_t id) {
    return reinterpret_cast<Function>(AddressOf(id));
}

// Each binding is a function-local static: a one-time initialisation that is safe when the game's
// thread and the worker thread reach it first at the same moment.
using RunConsoleCommandFn = void (*)(void*, const char*);
RunConsoleCommandFn ConsoleFunction() {
    static const auto function = Bind<RunConsoleCommandFn>(Id::RunConsoleCommand);
    return function;
}

template <class T> T* Variable(std::uint64_t id) {
    return reinterpret_cast<T*>(AddressOf(id));
}

// An object starts with the pointer to its virtual table. The slot counts pointers, not bytes:
// slot 3 is read 24 bytes into the table.
void* VirtualSlot(const void* object, std::size_t slot) {
    auto vtable = ReadAt<void* const*>(object, 0);
    return vtable[slot];
}
} // namespace

// Called only for its side effect: the console function's address is resolved now, and the other
// bindings wait for their first use.
void BindAtLoad() {
    ConsoleFunction();
}

void RunConsoleCommand(const char* line) {
    ConsoleFunction()(nullptr, line);
}

void MakeGameString(GameString* slot, const char* text) {
    using Fn = void (*)(GameString*, const char*, std::uint32_t);
    static const auto function = Bind<Fn>(Id::MakeGameString);
    function(slot, text, 0);
}

void ReleaseGameString(GameString* slot) {
    using Fn = void (*)(GameString*);
    static const auto function = Bind<Fn>(Id::ReleaseGameString);
    function(slot);
}

GameForm FindFormByEditorID(const GameString* slot) {
    using Fn = GameForm (*)(const GameString*);
    static const auto function = Bind<Fn>(Id::FindFormByEditorID);
    return function(slot);
}

// The static keeps the address of the game's variable, not the form in it, so each dereference
// sees the current player.
GameForm* PlayerSlot() {
    static GameForm* const slot = Variable<GameForm>(Id::PlayerSlot);
    return slot;
}

void** MenuManagerSlot() {
    static void** const slot = Variable<void*>(Id::MenuManagerSlot);
    return slot;
}

bool IsMenuOpen(void* menuManager, const GameString* name) {
    using Fn = bool (*)(void*, const GameString*);
    static const auto function = Bind<Fn>(Id::IsMenuOpen);
    return function(menuManager, name);
}

void AddMenuEventSink(void* eventSource, void* sink) {
    using Fn = void (*)(void*, void*);
    static const auto function = Bind<Fn>(Id::AddMenuEventSink);
    function(eventSource, sink);
}

void* ActorValueTable() {
    using Fn = void* (*)();
    static const auto function = Bind<Fn>(Id::ActorValueTable);
    return function();
}

void* MenuEventSource(void* menuManager) {
    // Without this test a null manager would give a small non-null address that passes later null
    // checks.
    return menuManager ? static_cast<std::byte*>(menuManager) + GameOffsets::MenuEventSource : nullptr;
}

ActorValueHandle SpeedMultHandle() {
    return ReadAt<ActorValueHandle>(ActorValueTable(), GameOffsets::SpeedMultHandle);
}

ActorValueHandle FallSpeedMultHandle() {
    return ReadAt<ActorValueHandle>(ActorValueTable(), GameOffsets::FallSpeedMultHandle);
}

std::uint32_t FormID(GameForm form) {
    return ReadAt<std::uint32_t>(form, GameOffsets::FormID);
}

std::uint8_t FormType(GameForm form) {
    return ReadAt<std::uint8_t>(form, GameOffsets::FormType);
}

float ReadGlobalValue(GameForm global) {
    return ReadAt<float>(global, GameOffsets::GlobalValue);
}

// The view points into the game's own string entry and copies nothing, so it must not outlive that
// entry. A null slot or entry gives an empty view.
std::string_view GameStringText(const GameString* slot) {
    const void* entry = slot ? slot->entry : nullptr;
    while (entry &&
           (ReadAt<std::uint8_t>(entry, GameOffsets::StringEntryFlags) & GameOffsets::StringEntryProxyFlag)) {
        // One field serves two purposes: in a proxy it is the next entry's address, otherwise the
        // text length. Hence the length is read only after the loop.
        entry = ReadAt<const void*>(entry, GameOffsets::StringEntryNextOrLength);
    }
    if (!entry) {
        return {};
    }
    auto length = ReadAt<std::uint32_t>(entry, GameOffsets::StringEntryNextOrLength);
    return {static_cast<const char*>(entry) + GameOffsets::StringEntryText, length};
}

float ReadActorValue(GameForm actor, ActorValueHandle handle) {
    // The values are an object embedded in the actor, with a virtual table of its own, so this
    // address, not the actor's, is passed as the first argument.
    void* values = static_cast<std::byte*>(actor) + GameOffsets::PlayerActorValues;
    using Fn = float (*)(void*, ActorValueHandle);
    return reinterpret_cast<Fn>(VirtualSlot(values, GameOffsets::ActorValueGetSlot))(values, handle);
}

void WriteActorValue(GameForm actor, ActorValueHandle handle, float value) {
    void* values = static_cast<std::byte*>(actor) + GameOffsets::PlayerActorValues;
    using Fn = void (*)(void*, ActorValueHandle, float);
    reinterpret_cast<Fn>(VirtualSlot(values, GameOffsets::ActorValueSetSlot))(values, handle, value);
}

} // namespace GameHost
