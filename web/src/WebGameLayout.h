// The stand-in game's object layout in the web build, included by the simulator's Game.cpp in place
// of the contract's 64-bit one: the plugin's own offsets, with the pointer size of this build.
#include "Game/GameOffsets.h"

constexpr std::size_t EntryNextOrLength = GameOffsets::StringEntryNextOrLength;
constexpr std::size_t EntryFlags = GameOffsets::StringEntryFlags;
constexpr std::uint8_t EntryProxyFlag = GameOffsets::StringEntryProxyFlag;
constexpr std::size_t EntryText = GameOffsets::StringEntryText;
constexpr std::size_t FormIdOffset = GameOffsets::FormID;
constexpr std::size_t FormTypeOffset = GameOffsets::FormType;
constexpr std::size_t GlobalValueOffset = GameOffsets::GlobalValue;
constexpr std::uint8_t GlobalType = GameOffsets::GlobalVariableFormType;
constexpr std::size_t PlayerActorValues = GameOffsets::PlayerActorValues;
constexpr std::size_t MenuEventSourceOffset = GameOffsets::MenuEventSource;
// The actor-value table holds pointers: the plugin's byte offsets are slots of this build's size.
constexpr std::size_t SpeedMultSlot = GameOffsets::SpeedMultHandle / sizeof(void*);
constexpr std::size_t FallSpeedMultSlot = GameOffsets::FallSpeedMultHandle / sizeof(void*);
constexpr std::size_t JumpMultSlot = 30;
constexpr std::size_t ActorValueSlots = FallSpeedMultSlot + 16;
constexpr std::size_t ActorValueGetSlot = GameOffsets::ActorValueGetSlot;
constexpr std::size_t ActorValueSetSlot = GameOffsets::ActorValueSetSlot;
// No menu event reaches the plugin here (the page runs no menu handler): the game's own record.
constexpr std::size_t MenuEventOpening = sizeof(void*);

static_assert(GameOffsets::SpeedMultHandle % sizeof(void*) == 0 && GameOffsets::FallSpeedMultHandle % sizeof(void*) == 0);
static_assert(SpeedMultSlot != JumpMultSlot && FallSpeedMultSlot != JumpMultSlot);
