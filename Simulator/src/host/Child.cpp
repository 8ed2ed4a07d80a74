// The hosted run: this process is the game. It lays out the game folder, writes the address
// library for its own functions, loads the plugin as the script extender does, and then plays the
// scenario frame by frame in lockstep with the plugin's worker thread.

#include "Child.h"

#include "AddressLibrary.h"
#include "BinaryFile.h"
#include "Game.h"
#include "Host.h"
#include "Lockstep.h"
#include "Loader.h"
#include "Os.h"
#include "Paths.h"
#include "Record.h"
#include "RunningGame.h"
#include "VersionRecord.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace Sim {

namespace {

// Relative, so it is looked up from the current directory, while the documents folder and
// result.txt are built from the run directory.
const char* const SettingsPath = "Data/SFSE/Plugins/Zephyrun.ini";

// The plugin's log, read after every frame for the lines written since the last read.
class LogTail {
  public:
    // Only at the documented place: a log anywhere else is not the plugin's log as a player finds it.
    explicit LogTail(fs::path path) : path_(std::move(path)) {}

    // Returns complete lines only; a piece without its newline waits in pending_. If one read
    // brings "ab\ncd", the result is "ab" and "cd" is kept; when the next read brings "e\n", the
    // result is "cde".
    std::vector<std::string> NewLines() {
        std::vector<std::string> lines;
        // Opened once it exists and kept open: each frame reads on from where the last one ended.
        if (!file_.is_open()) {
            file_.open(path_, std::ios::binary);
            if (!file_) {
                // Closing a file that did not open sets the stream's fail bit again, so the clear
                // comes after it. The next frame then tries the open afresh.
                file_.close();
                file_.clear();
                return lines;
            }
        }
        // The seek drops what the stream took for the end of the file last time (Windows' run-time
        // library keeps it), so the lines written since are read.
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset_));
        std::string chunk((std::istreambuf_iterator<char>(file_)), std::istreambuf_iterator<char>());
        // The file is open in binary mode, so the count of characters read is also the position in
        // the file to go on from.
        offset_ += chunk.size();
        pending_ += chunk;
        std::size_t start = 0;
        for (std::size_t newline; (newline = pending_.find('\n', start)) != std::string::npos;
             start = newline + 1) {
            std::string line = pending_.substr(start, newline - start);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
        }
        // By now start lies just past the last newline found, or is 0 if there was none, so only
        // the unfinished piece stays.
        pending_.erase(0, start);
        return lines;
    }

  private:
    fs::path path_;
    std::ifstream file_;
    std::uintmax_t offset_ = 0;
    std::string pending_;
};

// The time a file bears from its write on, or as if it held still since a while ago.
void SetHeldStill(const fs::path& path) {
    // A failure is let pass: if no file is there, nothing changes and the run goes on.
    std::error_code ignored;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(1), ignored);
}

// Saved as a player saves before going back to the game: a while before the plugin reads it (the
// plugin reads a file saved a moment ago only once it has held still, and a run does not wait),
// unless the scenario says it was saved just now.
void WriteText(const fs::path& path, const std::string& text, bool justSaved = false) {
    {
        // The inner block closes the file before its time is set. A write still buffered would
        // otherwise reach the file afterwards and move its time back to now.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    if (!justSaved) {
        SetHeldStill(path);
    }
}

// A bounded look for a worker that should not exist, after a load that started none.
constexpr double StrayWorkerSeconds = 0.3;

std::string EditText(const SettingsEdit& edit) {
    switch (edit.kind) {
    case SettingsEdit::Kind::Delete:
        return "settings file deleted";
    case SettingsEdit::Kind::Folder:
        return "a folder at the settings path";
    case SettingsEdit::Kind::Fifo:
        return "a pipe at the settings path";
    case SettingsEdit::Kind::Settle:
        return "settings file held still since a while";
    case SettingsEdit::Kind::Write:
        break;
    }
    // Being saved just now outranks the origin: an edit that has both is shown without its origin.
    if (edit.justSaved) {
        return "settings file saved just now";
    }
    return edit.origin.empty() ? "settings file edited" : "settings file: " + edit.origin;
}

// Brings the settings path to the state the edit asks for. Settle changes only the file's time,
// Delete is done once the old entry is removed, and the other kinds put something new in its
// place. The caller must have let go of a held file first, as ApplyState does.
void ApplyEdit(const SettingsEdit& edit) {
    if (edit.kind == SettingsEdit::Kind::Settle) {
        SetHeldStill(SettingsPath);
        return;
    }
    std::error_code error;
    // A folder or pipe left by an earlier frame goes first (a pipe would hold the write until a
    // reader comes); a file is rewritten in place.
    const fs::file_status status = fs::symlink_status(SettingsPath, error);
    // The status is that of a link itself, not of its target. A link therefore counts as no
    // regular file and is removed, so that the write makes a new file here instead of changing the
    // one the link leads to.
    if (edit.kind != SettingsEdit::Kind::Write || (fs::exists(status) && !fs::is_regular_file(status))) {
        fs::remove_all(SettingsPath, error);
    }
    if (edit.kind == SettingsEdit::Kind::Write) {
        WriteText(SettingsPath, edit.bytes, edit.justSaved);
    } else if (edit.kind == SettingsEdit::Kind::Folder) {
        fs::create_directory(SettingsPath, error);
    } else if (edit.kind == SettingsEdit::Kind::Fifo && !Os::MakePipe(SettingsPath)) {
        TheRecorder().Add(Kind::Host, "note", "no pipe can be made at the settings path here");
    }
}

// Another program holding the settings file without sharing it, from the frames that say so.
void HoldSettings(bool held) {
    static bool holding = false;
    // Acts on a change only, so a row of frames that all say "held" takes the file once and keeps
    // it through them.
    if (held == holding) {
        return;
    }
    // Set before the attempt, so a hold that fails is noted once and not tried again until the
    // state has gone back to not held.
    holding = held;
    if (!held) {
        Os::ReleaseFile();
    } else if (!Os::HoldFile(SettingsPath)) {
        TheRecorder().Add(Kind::Host, "note", "the settings file cannot be held without sharing here");
    }
}

// Builds the frame's line in the record. Menus and movement are always named; the other parts
// appear only when they differ from the quiet state. With PauseMenu open, an idle connected pad
// and nothing else set, the text is "menus PauseMenu | " and the movement.
std::string StateSummary(const FrameState& state) {
    std::string text = "menus";
    for (const auto& menu : state.openMenus) {
        text += " " + menu;
    }
    if (state.openMenus.empty()) {
        text += " (none)";
    }
    if (!state.keys.empty()) {
        text += " | keys";
        for (int key : state.keys) {
            text += " " + VirtualKeyName(key);
        }
    }
    if (!state.pad.connected) {
        text += " | pad disconnected";
    } else if (state.pad.buttons || state.pad.leftTrigger || state.pad.rightTrigger) {
        text += " | pad " + PadButtonsText(state.pad.buttons);
        // One pulled trigger shows both values, so a right trigger at 200 alone reads "LT 0 RT
        // 200".
        if (state.pad.leftTrigger || state.pad.rightTrigger) {
            text += " LT " + std::to_string(state.pad.leftTrigger) + " RT " +
                    std::to_string(state.pad.rightTrigger);
        }
    }
    text += " | " + MovementText(state.movement);
    for (const auto& [name, value] : state.globalOverrides) {
        text += " | " + name + "=" + FormatNumber(value);
    }
    if (!state.player) {
        text += " | no player";
    }
    if (!state.menuManager) {
        text += " | no menu manager";
    }
    if (state.iniHeld) {
        text += " | settings file held without sharing";
    }
    return text;
}

// Lays the entries out as 16 bytes each, the ID in the first 8 and the offset in the next 8, like
// the tables of RunningGame::GameTable. The order of the entries is kept, so the caller passes a
// table that is already sorted.
std::vector<std::uint8_t> TableBytes(const std::vector<AddressLibrary::Entry>& table) {
    std::vector<std::uint8_t> bytes(table.size() * 16);
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::memcpy(bytes.data() + 16 * i, &table[i].id, 8);
        std::memcpy(bytes.data() + 16 * i + 8, &table[i].offset, 8);
    }
    return bytes;
}

// One hosted run from setup to the end of the process. Play does not return: each way out ends the
// process, with code 0 for a run played out or a plugin refused, 3 for a worker that did not come
// back to Sleep, and 4 for a setup that failed.
class Run {
  public:
    Run(Scenario scenario, const ChildOptions& options)
        : scenario_(std::move(scenario)), options_(options), log_(PluginLogPath(DocumentsFolder())) {}

    // Sets the game up, loads the plugin and plays the frames. Frame 0 is the load itself; the
    // frames after it follow the worker's calls of Sleep.
    [[noreturn]] void Play() {
        Recorder& rec = TheRecorder();
        rec.Add(Kind::Host, "section-suffix", Os::SectionSuffix());
        rec.Add(Kind::Host, "narrow-encoding", Os::NarrowEncoding());
        Game::Create(scenario_);
        Host::Configure(scenario_);
        Lockstep::Start(scenario_.timeoutSeconds);
        PrepareFolders();
        WriteAddressLibrary();
        // Comes after the two steps above because both still write into the plugins folder.
        ClosePluginsFolder();
        LoadPlatform();

        // Judged from the file's bytes before the library is loaded, but acted on only after the
        // load. A library that cannot be loaded thus ends the run with code 4 even if its record
        // would have been rejected.
        std::string reject = CheckVersionRecord();
        const Frame& first = scenario_.frames.front();
        // Frame 0's state is in place before the library is loaded, so code that runs during the
        // load already finds the game, the input and the settings file as the scenario wants them.
        ApplyState(first, 0);
        std::string hookProblem;
        void* library = LoadHooked(hookProblem);
        if (!reject.empty()) {
            Refuse("rejected", reject);
        }
        // Only a library the host goes on to run can breach the contract through its imports.
        if (!hookProblem.empty()) {
            TheRecorder().Add(Kind::Problem, hookProblem);
        }
        using LoadFunction = bool (*)(const void*);
        auto load = reinterpret_cast<LoadFunction>(Loader::FindSymbol(library, "SFSEPlugin_Load"));
        if (!load) {
            Refuse("missing", "no SFSEPlugin_Load export");
        }
        bool loaded = load(scenario_.nullInterface ? nullptr : Host::LoadInterface());
        rec.Add(Kind::Host, "load", loaded ? "true" : "false");
        // The messages and frame 0's events go out whether the plugin's load returned true or
        // false; the result decides only whether frames are played.
        Host::DispatchMessages();
        for (const auto& event : first.events) {
            Game::DeliverEvent(event);
        }
        if (!loaded) {
            // No frames follow a load that returned false. Frame 0 is closed after the wait, so
            // log lines written during it are still picked up.
            Lockstep::AllowStrayWorker(StrayWorkerSeconds);
            EndFrame(0);
            Finish(0);
        }
        PlayFrames();
        Finish(0);
    }

  private:
    // On the Steam platform the game process holds steam_api64.
    void LoadPlatform() {
        Recorder& rec = TheRecorder();
        if (scenario_.platform == Platform::Steam) {
            std::string error;
            if (!Loader::LoadSteamModule(&error)) {
                Finish(4, "cannot load steam_api64: " + error);
            }
            rec.Add(Kind::Host, "platform", "Steam (steam_api64 loaded)");
        } else {
            rec.Add(Kind::Host, "platform", "Microsoft Store");
        }
    }

    // The plugin's library, loaded with the loader's hooks in its import table.
    void* LoadHooked(std::string& problem) {
        Recorder& rec = TheRecorder();
        std::string error;
        std::vector<std::string> hooks;
        rec.Add(Kind::Host, "library", "loading " + options_.pluginPath);
        // A problem with the hooks is handed back and not recorded here, since Play may yet refuse
        // the library and then leaves it out.
        void* library = Loader::LoadHookedLibrary(Os::HostPath(options_.pluginPath), &hooks, &problem, &error);
        if (!library) {
            Finish(4, "the plugin library did not load hooked: " + error);
        }
        for (const auto& line : hooks) {
            rec.Add(Kind::Host, "hook", line);
        }
        return library;
    }

    // The host does not call the plugin's load: `load` says how, `reason` why.
    [[noreturn]] void Refuse(const char* load, const std::string& reason) {
        // A refusal is a result of the run, not a failure of the simulator, so it ends with code 0
        // and an End record. Frame 0 is closed first to keep its log lines and polls.
        TheRecorder().Add(Kind::Host, "load", load);
        TheRecorder().Add(Kind::Host, "reject", reason);
        EndFrame(0);
        Finish(0);
    }

    fs::path DocumentsFolder() const { return PathOf(options_.runDir) / PathOf(scenario_.documentsFolder); }

    void PrepareFolders() {
        std::error_code error;
        fs::create_directories("Data/SFSE/Plugins", error);
        fs::create_directories(DocumentsFolder(), error);
        if (scenario_.logBlocked) {
            // With a plain file of this name in the way, no folder can be made at or below it.
            WriteText(DocumentsFolder() / "My Games", "a file, not a folder\n");
        }
        Loader::SetDocumentsFolder(Os::HostPath(TextOf(DocumentsFolder())));
        // Filled only by the folder and link cases, where a system may refuse the request; for a
        // plain settings file it stays clear.
        std::error_code placed;
        switch (scenario_.iniStart) {
        case Scenario::IniStart::AsIni:
            // Without an ini in the scenario, the run starts with no settings file at all.
            if (scenario_.ini) {
                WriteText(SettingsPath, *scenario_.ini);
            }
            break;
        case Scenario::IniStart::Folder:
            fs::create_directory(SettingsPath, placed);
            break;
        case Scenario::IniStart::Link:
            // A relative link target is resolved from the link's own folder. The file is therefore
            // written into Data/SFSE/Plugins, while the link below names it without that folder.
            WriteText(fs::path("Data/SFSE/Plugins") / Scenario::linkedIni, scenario_.ini.value_or(""));
            fs::create_symlink(Scenario::linkedIni, SettingsPath, placed);
            break;
        case Scenario::IniStart::DanglingLink:
            // Nothing is made at the target, so the link exists but opening it finds no file.
            fs::create_symlink(Scenario::danglingTarget, SettingsPath, placed);
            break;
        }
        if (placed) {
            Finish(4, "cannot put the scenario's start at the settings path: " + placed.message());
        }
    }

    // The game folder's Data/SFSE/Plugins as an install the player may not write (the runner gives
    // write access back after the run).
    void ClosePluginsFolder() {
        if (!scenario_.pluginsReadOnly) {
            return;
        }
        std::error_code error;
        fs::permissions("Data/SFSE/Plugins", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, error);
        if (error) {
            Finish(4, "cannot make Data/SFSE/Plugins read-only: " + error.message());
        }
    }

    // Writes the address library the plugin will read, with the scenario's fault built in. The
    // offsets are taken from this process's main module, so the module's base plus an offset leads
    // to the game functions in this very process.
    void WriteAddressLibrary() {
        Recorder& rec = TheRecorder();
        std::uintptr_t base = Loader::MainModuleBase();
        auto records = AddressLibrary::BuildRecords(Game::ContractEntries(base));
        AddressLibrary::CodeUsage usage;
        // Encoded here only to learn which record codes come up; the bytes are dropped. A code
        // left unused is recorded as a problem, but the run goes on.
        AddressLibrary::EncodeRecords(records, AddressLibrary::PointerSize, &usage);
        if (!usage.All()) {
            rec.Add(Kind::Problem, "the address library does not use every record code");
        }
        Platform namedFor = scenario_.platform;
        // Swaps the platform in the file name only: a Steam run then gets a file named for the
        // Microsoft Store. The section below still goes by the scenario's own platform.
        if (scenario_.fault == LibraryFault::OtherPlatformName) {
            namedFor = namedFor == Platform::Steam ? Platform::MicrosoftStore : Platform::Steam;
        }
        std::string name = AddressLibrary::FileName(namedFor);
        if (scenario_.fault == LibraryFault::MissingFile) {
            rec.Add(Kind::Host, "address-library", "no file (" + name + " left out)");
        } else {
            std::vector<std::uint8_t> bytes;
            try {
                bytes = AddressLibrary::WriteFile(records, scenario_.fault, scenario_.missingId);
            } catch (const std::exception& e) {
                Finish(4, std::string("cannot write the address library: ") + e.what());
            }
            std::ofstream file(fs::path("Data/SFSE/Plugins") / name, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            rec.Add(Kind::Host, "address-library",
                    name + ", " + std::to_string(records.size()) + " records, " +
                        std::to_string(bytes.size()) + " bytes, fault " + LibraryFaultName(scenario_.fault));
        }
        // The file has been written above in this case too. In addition the section exists before
        // the plugin loads, so the plugin meets a table it did not make, holding the same records
        // in sorted order.
        if (scenario_.fault == LibraryFault::Reused) {
            std::string error;
            auto table = AddressLibrary::SortedTable(records);
            std::string section = AddressLibrary::SectionName(scenario_.platform);
            if (!Os::CreateSharedTable(section, TableBytes(table), &error)) {
                Finish(4, "cannot create the shared section: " + error);
            }
            rec.Add(Kind::Host, "section",
                    "made beforehand: " + section + " as " + Os::RunSectionName(section));
        }
    }

    // Returns an empty string if the plugin is accepted, otherwise the reason, which Play passes
    // to Refuse. Only the file's bytes are read, so none of the plugin's code runs for this.
    std::string CheckVersionRecord() {
        Recorder& rec = TheRecorder();
        auto bytes = Binary::ReadWholeFile(options_.pluginPath);
        if (!bytes) {
            return "cannot read " + options_.pluginPath;
        }
        std::string error;
        auto image = Binary::ParseFile(*bytes, &error);
        if (!image) {
            return "not a library: " + error;
        }
        auto recordBytes =
            Binary::ReadConstantExport(*bytes, *image, "SFSEPlugin_Version", VersionRecordSize, &error);
        if (!recordBytes) {
            rec.Add(Kind::Host, "version-record", error);
            return error;
        }
        VersionRecord record = DecodeVersionRecord(*recordBytes);
        std::string verdict = JudgeVersionRecord(record);
        // The fields are recorded whatever the verdict, so a rejected record can still be looked
        // at in full.
        rec.Add(Kind::Host, "version.layout", std::to_string(record.layoutVersion));
        rec.Add(Kind::Host, "version.plugin", std::to_string(record.pluginVersion));
        rec.Add(Kind::Host, "version.name", record.name);
        rec.Add(Kind::Host, "version.author", record.author);
        for (auto version : record.compatibleVersions) {
            rec.Add(Kind::Host, "version.compatible", std::to_string(version));
        }
        rec.Add(Kind::Host, "version.address-independence", std::to_string(record.addressIndependence));
        rec.Add(Kind::Host, "version.structure-independence", std::to_string(record.structureIndependence));
        rec.Add(Kind::Host, "version.minimum-host", std::to_string(record.minimumHostVersion));
        rec.Add(Kind::Host, "version-record",
                "\"" + record.name + "\" " + PackedVersionText(record.pluginVersion) + " by \"" +
                    record.author + "\": " + (verdict.empty() ? "accepted" : verdict));
        return verdict;
    }

    // Puts one frame's state in place, while the plugin's worker waits or before there is one.
    // PlayFrames must call it before Lockstep::Release, or the worker would start its pass on the
    // old state.
    void ApplyState(const Frame& frame, int number) {
        if (frame.ini) {
            // A hold left from the frame before would stand in the way of the edit. A frame that
            // both edits and holds the file lets go, edits, and takes hold again below.
            HoldSettings(false);
            ApplyEdit(*frame.ini);
        }
        HoldSettings(frame.state.iniHeld);
        Game::ApplyFrame(frame.state);
        Lockstep::SetInput(frame.state, number);
        TheRecorder().Add(Kind::Frame,
                          StateSummary(frame.state) + (frame.ini ? " | " + EditText(*frame.ini) : ""));
    }

    // Closes a frame by recording what the plugin did in it. The log lines carry the frame's
    // number, but the other records go under the recorder's current frame, so this must run before
    // SetFrame moves on.
    void EndFrame(int number) {
        for (const auto& line : log_.NewLines()) {
            TheRecorder().AddAt(number, Kind::Log, line);
        }
        Game::RecordEndOfFrame();
        auto polls = Lockstep::TakePolls();
        for (int key : polls.keys) {
            TheRecorder().Add(Kind::KeyPolled, std::to_string(key));
        }
        // A frame in which the pad was not polled leaves no record of it.
        if (polls.pad > 0) {
            TheRecorder().Add(Kind::PadPolled, std::to_string(polls.pad));
        }
        if (std::string text = polls.Text(); !text.empty()) {
            TheRecorder().Add(Kind::Poll, text);
        }
    }

    // With `end_after_stop`: the companion script was started and is stopped again, and the frames
    // asked for have passed since (and since `end_not_before`). The run then ends as if complete.
    bool SpeedUpOver(int frame) {
        if (!scenario_.endAfterStop) {
            return false;
        }
        // A script that starts again takes back the earlier stop, so the count begins anew at its
        // next stop. As the start and the stop are noticed by comparing calls, this has to be
        // called for each frame in turn.
        if (Game::ScriptRunning()) {
            scriptStarted_ = true;
            scriptStoppedAt_.reset();
        } else if (scriptStarted_ && !scriptStoppedAt_) {
            scriptStoppedAt_ = frame;
        }
        // With endAfterStop 3 and endNotBefore 10, a stop seen at frame 5 ends the run at frame 13
        // (10 + 3), and one seen at frame 12 ends it at frame 15 (12 + 3).
        return scriptStoppedAt_ && frame >= std::max(*scriptStoppedAt_, scenario_.endNotBefore) + *scenario_.endAfterStop;
    }

    void PlayFrames() {
        Recorder& rec = TheRecorder();
        // The plugin's Sleep call number f ends frame f - 1 and opens frame f, hence one turn more
        // than there are frames. With frameCount 2, the third Sleep only closes frame 2 and the
        // loop ends, without releasing the worker again.
        for (int f = 1; f <= scenario_.frameCount + 1; ++f) {
            auto slept = Lockstep::WaitForSleep(f);
            if (!slept) {
                // What was logged up to the hang is still recorded, under the frame that did not
                // finish.
                EndFrame(f - 1);
                rec.Add(Kind::Hang, "the plugin did not come back to Sleep (call " + std::to_string(f) +
                                        ") within " + FormatNumber(scenario_.timeoutSeconds) + " s");
                // Goes round Finish, so the result has neither its closing counts nor an End
                // record.
                Os::EndProcess(3);
            }
            EndFrame(f - 1);
            if (f > scenario_.frameCount || SpeedUpOver(f - 1)) {
                break;
            }
            rec.SetFrame(f);
            rec.Add(Kind::Sleep, std::to_string(*slept));
            // Index 0 is the load frame, so f is the index as it stands, and the scenario must
            // hold frameCount + 1 frames.
            const Frame& frame = scenario_.frames[static_cast<std::size_t>(f)];
            ApplyState(frame, f);
            // Done before the release, so the worker stands still while the other process looks
            // the names up.
            if (scenario_.runningGame && scenario_.runningGame->lookAt == f) {
                RunningGame::LookUpFromNewProcess(options_.runDir, scenario_.timeoutSeconds);
            }
            if (!scenario_.stressMenuEvents) {
                // The worker is still waiting here, so it finds all of the frame's events already
                // delivered when its pass begins.
                for (const auto& event : frame.events) {
                    Game::DeliverEvent(event);
                }
                Lockstep::Release(f);
            } else {
                // The game thread does not wait for the worker to stop: events race the pass.
                Lockstep::Release(f);
                for (const auto& event : frame.events) {
                    Game::DeliverEvent(event);
                }
                // One more opening and closing, so that a frame without events of its own also has
                // some that race the worker.
                Game::DeliverEvent({"PauseMenu", true});
                Game::DeliverEvent({"PauseMenu", false});
            }
        }
    }

    // Ends the process with the closing counts, whatever the code. A problem goes both into the
    // record and to standard error.
    [[noreturn]] void Finish(int code, const std::string& problem = {}) {
        Recorder& rec = TheRecorder();
        if (!problem.empty()) {
            rec.Add(Kind::Problem, problem);
            std::cerr << "zephyrun-sim: " << problem << std::endl;
        }
        rec.Add(Kind::Host, "sinks", std::to_string(Game::SinkCount()));
        rec.Add(Kind::Host, "listeners", std::to_string(Host::ListenerCount()));
        rec.Add(Kind::Host, "strings-held", std::to_string(Game::StringsHeld()));
        rec.Add(Kind::Host, "sleeps", std::to_string(Lockstep::SleepCount()));
        // Written for code 0 only, so a result without an End record shows a run that broke off.
        if (code == 0) {
            rec.Add(Kind::End);
        }
        // Flushed by hand, so that the output does not depend on how the process is ended.
        std::cout.flush();
        Os::EndProcess(code);
    }

    bool scriptStarted_ = false;
    // The frame at which the script was first seen stopped; empty before its first start and while
    // it runs.
    std::optional<int> scriptStoppedAt_;
    // The order of these three counts: members are initialised as declared, and log_ gets its path
    // from DocumentsFolder(), which reads both scenario_ and options_.
    Scenario scenario_;
    ChildOptions options_;
    LogTail log_;
};

} // namespace

// Returns only if the scenario cannot be read or the result file cannot be opened. Both are told
// on standard error, as there is no record yet to put them in.
int RunHosted(const ChildOptions& options) {
    Scenario scenario;
    try {
        scenario = LoadScenarioFile(options.scenarioPath);
        // A time limit given in the options replaces the scenario's own.
        if (options.timeoutSeconds) {
            scenario.timeoutSeconds = *options.timeoutSeconds;
        }
    } catch (const ScenarioError& error) {
        std::cerr << error.what() << std::endl;
        return 4;
    }
    if (!TheRecorder().Open(TextOf(PathOf(options.runDir) / "result.txt"))) {
        std::cerr << "zephyrun-sim: cannot write " << options.runDir << "/result.txt" << std::endl;
        return 4;
    }
    Run run(std::move(scenario), options);
    run.Play();
}

} // namespace Sim
