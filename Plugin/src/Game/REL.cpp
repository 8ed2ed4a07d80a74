/*
 * Turns an address-library ID into an absolute address in the running game. Loading compares the
 * library file's version with the executable's, then gets the decoded table through a named
 * section, either one already filled by another module or one filled here from the file. Later
 * lookups skip the loading, search that table and add the executable's base. The inner steps hand
 * faults back as values, and the outer ones turn them into a fatal report that does not return, so
 * callers have no error to check.
 */
#include "Game/REL.h"

#include "Game/GameAddress.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <regex>
#include <system_error>

namespace REL {

namespace {
using database::Error;

// The default argument is evaluated at the call of Fail, and passing `where` on keeps that place
// in the report instead of this helper's own line. A truncated file gets a report built from its
// path, version and platform; other faults keep their own message.
[[noreturn]] void Fail(const Error& error, const std::filesystem::path& path, const Version& version,
                       GamePlatform platform, const SourceLocation& where = SourceLocation::current()) {
    Fatal(error.truncated ? database::TruncationReport(path, version, platform) : error.message, where);
}

// The error_code overload keeps a failure from throwing; the path is then empty.
std::filesystem::path CurrentDirectory() {
    std::error_code ignored;
    return std::filesystem::current_path(ignored);
}
} // namespace

std::string FatalText(std::string_view file, std::uint_least32_t line, std::string_view message) {
    static const std::regex folder(R"((?:^|[\\\/])(?:include|src)[\\\/](.*)$)");
    std::string shown(file);
    if (std::smatch match; std::regex_search(shown, match, folder)) {
        shown = match[1].str();
    }
    return fmt::format("{}({}): {}", shown, line, message);
}

// Logging comes first because the message call never returns. Without a default logger the box
// still appears, and a text that cannot be converted is replaced by a fixed one.
void Fatal(const std::string& message, const SourceLocation& where) {
    if (auto* logger = spdlog::default_logger_raw()) {
        logger->log(
            spdlog::source_loc{where.file_name(), static_cast<int>(where.line()), where.function_name()},
            spdlog::level::critical, "{}", message);
    }
    auto text = Platform::Utf8ToWide(FatalText(where.file_name(), where.line(), message));
    Platform::FatalMessageAndExit(Platform::OwnFileName(), text.value_or(L"<character encoding error>"));
}

// base_ is looked up from path_, so path_ must stay declared before it in the class. Each check
// ends the process, which means a finished Module has a non-zero base and a parsed version.
Module::Module() : path_(Platform::MainModulePath()), base_(Platform::ModuleBase(path_)) {
    if (base_ == 0) {
        Fatal("failed to initializing module info with null module base");
    }
    const std::string shown = database::PathText(path_).value_or("<unknown filename>");
    auto text = Platform::ProductVersion(path_);
    if (!text) {
        Fatal(fmt::format("Failed to read the game version: {} has no readable product version", shown));
    }
    auto version = Version::parse(*text);
    if (!version) {
        Fatal(
            fmt::format("Failed to read the game version: the product version \"{}\" of {} is not up to four "
                        "numbers from 0 to 65535 joined by '.'",
                        *text, shown));
    }
    version_ = *version;
}

const Module& Module::get() {
    static const Module module;
    return module;
}

// The answer picks both the library file and the section name, so the two must come from the same
// test.
GamePlatform CurrentPlatform() {
    return Platform::IsModuleLoaded(L"steam_api64") ? GamePlatform::Steam : GamePlatform::MicrosoftStore;
}

IDDatabase::~IDDatabase() {
    release();
}

IDDatabase& IDDatabase::get() {
    // Never destroyed: threads that outlive static destruction still read the table.
    static IDDatabase* const database = new IDDatabase;
    return *database;
}

// Despite its name the result is absolute: with a base of 0x140000000, an offset of 0x1000 gives
// 0x140001000.
std::uintptr_t IDDatabase::id2offset(std::uint64_t id) {
    auto& database = get();
    database.load();
    std::uint64_t offset = 0;
    if (auto error = database::find(database.table(), id, offset)) {
        Fatal(error->message);
    }
    const std::uintptr_t base = Module::get().base();
    // Read once: the image does not change while the game runs.
    static const std::optional<Platform::ImageExtent> image = Platform::ModuleImage(base);
    // When the image headers cannot be read, the range check is skipped and the offset is used as
    // found.
    if (image) {
        if (auto error = database::check_in_image(id, offset, image->headersEnd, image->size)) {
            Fatal(error->message);
        }
    }
    return base + static_cast<std::uintptr_t>(offset);
}

std::wstring IDDatabase::addresslib_filename() {
    auto path = database::LibraryPath(CurrentDirectory(), Module::get().version(), CurrentPlatform());
    try {
        return path.wstring();
    } catch (const std::exception&) {
        return {}; // a directory name that is no valid text
    }
}

// Double-checked locking: the acquire load pairs with the release store at the end, so a thread
// that sees true also sees the finished table_. The second look, under the lock, stops a thread
// that waited from loading again.
void IDDatabase::load() {
    if (loaded_.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard guard(lock_);
    if (loaded_.load(std::memory_order_relaxed)) {
        return;
    }
    const Module& module = Module::get();
    auto path = database::LibraryPath(CurrentDirectory(), module.version(), CurrentPlatform());
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        Fatal(fmt::format("Failed to find address library file: \n{}",
                          database::PathText(path).value_or("<unknown filename>")));
    }
    load_file(path, module.version());
    loaded_.store(true, std::memory_order_release);
}

bool IDDatabase::load_file(const std::filesystem::path& path, const Version& version) {
    const auto platform = CurrentPlatform();
    // Fail does not return, so reaching the end means success and the result is never false.
    if (auto error = TryLoadFile(path, version, database::SectionName(version, platform))) {
        Fail(*error, path, version, platform);
    }
    return true;
}

std::optional<Error> IDDatabase::TryLoadFile(const std::filesystem::path& path, const Version& version,
                                             const std::string& sectionName) {
    // Dropping the earlier state first means a failed reload leaves no old table behind.
    release();
    database::istream_t reader(path);
    if (!reader.is_open()) {
        return Error{false, "failed to open address library file"};
    }
    // The header is needed even when the table is already shared, since its record count sets the
    // size to map and the length of the span.
    database::header_t header;
    if (auto error = database::header_t::read(reader, header)) {
        return error;
    }
    if (header.version != version) {
        return Error{
            false, fmt::format("Address library version mismatch.\nRead-in: {}", header.version.string("."))};
    }
    auto name = Platform::Utf8ToWide(sectionName);
    if (!name) {
        return Error{false, "Failed to generate memory map name."};
    }

    // A section that another module made holds the decoded table already; the records are not read.
    const std::uint64_t size = std::uint64_t{header.address_count} * sizeof(database::mapping_t);
    Platform::Section section;
    if (Platform::OpenSection(*name, section) && Platform::MapSection(section, size)) {
        section_ = section;
        attached_ = true;
        // sectionName_ stays empty and created_ false here, so release closes this view but leaves
        // the name to its maker.
        table_ = {static_cast<database::mapping_t*>(section.view), header.address_count};
        return std::nullopt;
    }
    // An existing section that cannot be mapped is opened once more; when none exists there is
    // nothing to open again, so it is created at once, and opened after all if another module of
    // the process made it in between.
    const bool existed = section.handle != nullptr;
    Platform::CloseSection(section);

    bool created = false;
    if (!existed || !Platform::OpenSection(*name, section)) {
        created = Platform::CreateSection(*name, size, section);
        if (!created) {
            Platform::OpenSection(*name, section);
        }
    }
    if (!section.handle || !Platform::MapSection(section, size)) {
        Platform::CloseSection(section);
        // created_ is not set yet, so release would not know of this section; its name is taken
        // away by hand.
        if (created) {
            Platform::RemoveSection(*name);
        }
        return Error{false, "failed to create shared mapping"};
    }
    // Ownership is recorded before decoding so that release can undo everything if a record turns
    // out bad.
    section_ = section;
    sectionName_ = std::move(*name);
    created_ = created;
    table_ = {static_cast<database::mapping_t*>(section.view), header.address_count};
    if (auto error = unpack_file(reader, header)) {
        release();
        return error;
    }
    return std::nullopt;
}

std::optional<Error> IDDatabase::unpack_file(database::istream_t& reader, const database::header_t& header) {
    return database::unpack(reader, header, table_);
}

// The span points into the view, so it is cleared along with it. Only the instance that created
// the section removes its name.
void IDDatabase::release() noexcept {
    Platform::CloseSection(section_);
    if (created_) {
        Platform::RemoveSection(sectionName_);
    }
    sectionName_.clear();
    created_ = false;
    attached_ = false;
    table_ = {};
}

} // namespace REL

// Lets GameHost code resolve an ID without using the REL types; the first call may load the
// database.
std::uintptr_t GameHost::AddressOf(std::uint64_t id) {
    return REL::IDDatabase::id2offset(id);
}
