#include "Settings/FileRead.h"

#include "Settings/FileGuard.h"
#include "Settings/LogText.h"

#include <fmt/format.h>


namespace Settings {

namespace {

std::uint64_t SettleUnits() {
    return settleMilliseconds * Platform::FileTimeUnitsPerSecond() / 1000;
}

// Not modified within the settle time before the read, by the file system's clock. A time ahead of
// that clock by more than the settle time is another clock's (a file copied with its time, a share
// whose clock runs ahead): the file is then judged by the looks alone. A time just ahead is a save
// of a moment ago, as a coarse clock may stamp it.
bool Settled(const Platform::FileRead& read) {
    const std::uint64_t modified = read.after.modified;
    if (modified <= read.readAt) {
        return read.readAt - modified >= SettleUnits();
    }
    return modified - read.readAt > SettleUnits();
}

} // namespace

ReadKind KindOfRead(const Platform::FileRead& read) {
    if (read.status != Platform::FileReadStatus::Read) {
        return ReadKind::NotRead;
    }
    if (read.before != read.after) {
        return ReadKind::Changing;
    }
    // A reported size of 0 with text behind it, whatever the time: the kernel's own files.
    if (read.after.size == 0 && !read.text.empty()) {
        return ReadKind::SizeUntrue;
    }
    if (!Settled(read)) {
        return ReadKind::Settling;
    }
    return read.text.size() == read.after.size ? ReadKind::Whole : ReadKind::SizeUntrue;
}

bool Passing(const Platform::FileRead& read) {
    if (read.status == Platform::FileReadStatus::InUse) {
        return true;
    }
    const ReadKind kind = KindOfRead(read);
    return kind == ReadKind::Changing || kind == ReadKind::Settling;
}

Platform::FileRead ReadSettingsFile(const std::filesystem::path& path) {
    return Platform::ReadSmallFile(path, maxFileBytes);
}

std::uint64_t HeldStillTime() {
    return Platform::FileSystemNow() - SettleUnits();
}

Problem ReadProblem(const Platform::FileRead& read, std::string_view pathText) {
    using Platform::FileReadStatus;
    switch (read.status) {
    case FileReadStatus::NotAFile:
        return {0, 0, fmt::format("{} is {}, not a file", pathText, read.detail),
                fmt::format("the plugin reads its settings from a file of that name: remove the {} or rename it",
                            read.detail.substr(read.detail.find(' ') + 1)),
                {}};
    case FileReadStatus::InUse:
        return {0, 0, "the file is in use by another program that lets no one else read it",
                "close it in that program (an editor, a sync tool, a virus scanner); the plugin tries again for a few "
                "seconds, then at the next pause",
                {}};
    case FileReadStatus::Denied:
        return {0, 0, "you may not read the file (access denied)", "give your Windows user the right to read it", {}};
    case FileReadStatus::Read:
        break;
    default:
        return {0, 0, fmt::format("the file could not be read ({})", LogText(read.detail)), {}, {}};
    }
    switch (KindOfRead(read)) {
    case ReadKind::SizeUntrue:
        return {0, 0,
                fmt::format("the system says the file holds {} bytes, and {} were read: it is no settings file "
                            "(a link to a file of the system?)",
                            read.after.size, read.text.size()),
                "put the settings file itself at the path", {}};
    case ReadKind::Settling:
        return {0, 0, "the file was saved a moment ago (it may be being saved still)",
                "the plugin reads it again in a moment, or at the next pause", {}};
    default:
        return {0, 0, "the file changed while it was read (it was being saved)",
                "the plugin reads it again in a moment, or at the next pause", {}};
    }
}

} // namespace Settings
