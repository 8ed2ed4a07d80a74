// The C calls of the web module (web/Api.h): each keeps its answer until the next call.
#include "Api.h"

#include "FileEdit.h"
#include "SettingsTable.h"
#include "WebCourse.h"

#include <optional>
#include <string>

namespace {

std::string& Answer() {
    static std::string answer;
    return answer;
}

const char* Keep(std::string text) {
    Answer() = std::move(text);
    return Answer().c_str();
}

std::optional<std::string> FileOf(const char* ini, int length, int present) {
    if (!present) {
        return std::nullopt;
    }
    return std::string(ini ? ini : "", ini && length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The path the report names for a file handed over as bytes.
constexpr const char* shownPath = "Zephyrun.ini";

} // namespace

extern "C" {

const char* zephyrun_report(const char* ini, int length, int present) {
    try {
        return Keep(Web::ReportPage(shownPath, FileOf(ini, length, present)));
    } catch (...) {
        return Keep({});
    }
}

const char* zephyrun_settings(const char* ini, int length, int present) {
    try {
        return Keep(Web::SettingsJson(FileOf(ini, length, present)));
    } catch (...) {
        return Keep("[]");
    }
}

const char* zephyrun_edit(const char* ini, int length, const char* section, const char* key, const char* value) {
    try {
        return Keep(Web::EditSetting(FileOf(ini, length, 1).value_or(""), section ? section : "", key ? key : "",
                                     value ? value : ""));
    } catch (...) {
        return Keep(FileOf(ini, length, 1).value_or(""));
    }
}

int zephyrun_result_length(void) {
    return static_cast<int>(Answer().size());
}

} // extern "C"
