#pragma once
#include <cstdint>

// Every address-library ID and every byte offset into a game object that the plugin relies on.
namespace GameOffsets {

namespace Id {
inline constexpr std::uint64_t RunConsoleCommand = 166307;
inline constexpr std::uint64_t MakeGameString = 198219;
inline constexpr std::uint64_t ReleaseGameString = 36754;
inline constexpr std::uint64_t FindFormByEditorID = 86123;
inline constexpr std::uint64_t PlayerSlot = 865059;
inline constexpr std::uint64_t MenuManagerSlot = 878339;
inline constexpr std::uint64_t IsMenuOpen = 1870208;
inline constexpr std::uint64_t AddMenuEventSink = 34452;
inline constexpr std::uint64_t ActorValueTable = 36266;
}  // namespace Id

// Menu manager: its menu open/close event source.
inline constexpr std::uintptr_t MenuEventSource = 16;
// Actor-value table: the handles of SPEEDMULT and FALLSPEEDMULT.
inline constexpr std::uintptr_t SpeedMultHandle = 624;
inline constexpr std::uintptr_t FallSpeedMultHandle = 960;
// Form record.
inline constexpr std::uintptr_t FormID = 40;
inline constexpr std::uintptr_t FormType = 46;
inline constexpr std::uintptr_t GlobalValue = 72;
inline constexpr std::uint8_t GlobalVariableFormType = 10;
// Interned string entry.
inline constexpr std::uintptr_t StringEntryNextOrLength = 8;
inline constexpr std::uintptr_t StringEntryFlags = 20;
inline constexpr std::uint8_t StringEntryProxyFlag = 2;
inline constexpr std::uintptr_t StringEntryText = 24;
// Player: the actor-value interface and its virtual slots.
inline constexpr std::uintptr_t PlayerActorValues = 112;
inline constexpr std::size_t ActorValueGetSlot = 3;
inline constexpr std::size_t ActorValueSetSlot = 10;

}  // namespace GameOffsets
