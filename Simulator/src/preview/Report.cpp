// The preview's HTML report: one self-contained page (no file or network beside it) with the
// settings problems at the top, a summary, and per take-off the curves of SPEEDMULT, FALLSPEEDMULT
// and jumpMult with the player's settings beside the defaults, on fixed scales.

#include "Preview.h"
#include "ReportPage.h"
#include "ReportParts.h"
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace Sim::Preview {

namespace {

// The runs that did not complete, each with what became of it.
std::string Failures(const Course& course) {
    std::ostringstream out;
    std::size_t count = 0;
    for (const auto* runs : {&course.yours, &course.defaults}) {
        for (std::size_t i = 0; i < runs->size(); ++i) {
            const LegRun& run = (*runs)[i];
            if (!run.completed) {
                ++count;
                out << "<li><span class=\"run\">" << Html(Legs()[i].title)
                    << (runs == &course.yours ? ", with your settings" : ", with the defaults")
                    << "</span>: <span class=\"failure\">" << Html(run.failure) << "</span></li>\n";
            }
        }
    }
    if (count == 0) {
        return "";
    }
    return "<section id=\"failures\">\n<h2>" + std::to_string(count) + " of the " +
           std::to_string(course.yours.size() + course.defaults.size()) +
           " runs of the jump course did not complete</h2>\n<p>The report shows no values for them. The preview "
           "could not finish; what went wrong:</p>\n<ul>\n" + out.str() + "</ul>\n</section>\n";
}

std::string FileListing(const SettingsView& view) {
    std::set<int> marked;
    for (const auto& p : view.problems) {
        marked.insert(p.line);
    }
    std::ostringstream out;
    out << "<details class=\"file\"><summary>Your settings file, line by line</summary>\n<ol class=\"lines\">\n";
    std::istringstream text(view.listing);
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out << "<li" << (marked.count(number) ? " class=\"marked\"" : "") << " id=\"line-" << number << "\">"
            << (line.empty() ? " " : Html(line)) << "</li>\n";
    }
    out << "</ol>\n</details>\n";
    return out.str();
}

// Where a value in force comes from.
std::string Origin(const SettingsView& view, const std::string& name) {
    if (!view.present) {
        return "the default: there is no settings file";
    }
    if (!view.plugin.loaded) {
        return "the default: the plugin does not use your file";
    }
    if (view.plugin.values.count(name)) {
        return "your file";
    }
    return view.inFile.count(name) ? "the default: your value is not taken (see above)"
                                   : "the default: not in your file";
}

// Every setting of the plugin, with its value in force and its default: a file of an earlier
// version shows the settings added since at their defaults.
std::string EverySetting(const SettingsView& view) {
    std::ostringstream out;
    out << "<details class=\"settings\"><summary>Every setting: the value in force and the default</summary>\n";
    if (view.present && !view.plugin.read) {
        out << "<p class=\"note\">Without the plugin's verdict the values in force are not known; the defaults:</p>\n";
    }
    out << "<table class=\"settings\">\n<tr><th>Setting</th><th>In force</th><th>Default</th><th>From</th></tr>\n";
    std::string section;
    for (const auto& s : ShownDefaults()) {
        const std::string name = std::string(s.section) + "." + s.key;
        // Each table of the file heads its keys, as the file writes it.
        if (section != s.section) {
            section = s.section;
            out << "<tr class=\"section\"><th colspan=\"4\">[" << Html(section) << "]</th></tr>\n";
        }
        const auto value = view.inForce.find(name);
        const bool known = !view.present || view.plugin.read;
        const bool given = known && view.plugin.values.count(name);
        out << "<tr" << (given ? " class=\"given\"" : "") << "><th>" << Html(s.key) << "</th><td>"
            << (known && value != view.inForce.end() ? Html(Text::TomlString(value->second)) : std::string("not known"))
            << "</td><td>" << Html(Text::TomlString(s.defaultText)) << "</td><td>"
            << (known ? Html(Origin(view, name)) : std::string("no verdict")) << "</td></tr>\n";
    }
    out << "</table>\n</details>\n";
    return out.str();
}

// A file name as a relative URL: every byte but letters, digits and - _ . ~ escaped.
std::string UrlPart(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) && byte < 0x80) {
            url += c;
        } else if (c == '-' || c == '_' || c == '.' || c == '~') {
            url += c;
        } else {
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 0xF];
        }
    }
    return url;
}

// A run that did not complete draws no curve: its frames are not what the plugin would play.
Course WithoutUnfinishedCurves(const Course& whole) {
    Course course = whole;
    for (auto* runs : {&course.yours, &course.defaults}) {
        for (auto& run : *runs) {
            if (!run.completed) {
                run.samples.clear();
            }
        }
    }
    return course;
}

// The page's head, its title and where the settings and the plugin came from.
void WriteHead(const Course& course, std::ostringstream& out) {
    const SettingsView& view = course.settings;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Zephyrun settings preview</title>\n"
        << "<script>" << Page::errors << "</script>\n"
        << "<style>\n" << Page::style << "\n</style>\n</head>\n<body>\n"
        << "<h1>Zephyrun settings preview</h1>\n<p class=\"source\">Settings: "
        << Html(view.present ? view.path : "no settings file (the defaults)") << "<br>Plugin: "
        << Html(course.pluginPath) << "</p>\n";
    if (const auto& w = course.watching) {
        out << "<p id=\"watch\" class=\"watch\" data-stamp=\"" << Html(w->stamp) << "\" data-source=\""
            << Html(UrlPart(w->stampFile)) << "\">Drawn at " << Html(w->drawnAt) << " from " << Html(w->savedFrom)
            << ". Each save of the file redraws this page.</p>\n";
    }
    out << "<div id=\"script-errors\"></div>\n";
}

// "Line 3", a link to that line of the listing, or "The file".
std::string Where(const SettingsView& view, int line) {
    if (line <= 0) {
        return "The file";
    }
    const std::string text = "Line " + std::to_string(line);
    if (line > static_cast<int>(std::count(view.listing.begin(), view.listing.end(), '\n')) + 1) {
        return text;
    }
    return "<a class=\"to-line\" href=\"#line-" + std::to_string(line) + "\">" + text + "</a>";
}

std::string Count(std::size_t count, const char* one, const char* many) {
    return (count == 0 ? std::string("no") : std::to_string(count)) + " " + (count == 1 ? one : many);
}

// The reading's closing line in plain words: what of the file the plugin put in force.
std::string Taken(const PluginReading& reading) {
    if (!reading.loaded) {
        return "The plugin ignores the whole file, so every setting keeps its default and your curves below are "
               "the default ones.";
    }
    std::string text = "The plugin took the file: " + Count(reading.changed, "setting", "settings") +
                       " changed from the default";
    std::string left;
    if (reading.refused > 0) {
        left = Count(reading.refused, "value", "values") + " refused";
    }
    if (reading.ignored > 0) {
        left += (left.empty() ? "" : " and ") + Count(reading.ignored, "value", "values") + " ignored";
    }
    if (!left.empty()) {
        text += "; " + left + ", each leaving its setting at the default";
    }
    return text + ".";
}

// The settings problems at the top, then what is good to know.
void WriteProblems(const Course& course, std::ostringstream& out) {
    const SettingsView& view = course.settings;
    const bool judged = view.plugin.read || !view.present;
    const std::size_t count = view.problems.size() + view.unlisted;
    // Green only when the plugin itself found nothing: without its verdict the box stays neutral.
    const char* boxClass = count > 0 ? "" : judged ? " class=\"none\"" : " class=\"unjudged\"";
    out << "<section id=\"problems\"" << (view.present ? boxClass : " class=\"absent\"") << ">\n";
    if (!view.present) {
        // The usual state before the game's first start with the plugin: no mistake of the player's.
        out << "<h2>No settings file yet</h2>\n<p>"
            << Html("There is no settings file at " + view.path +
                    ": the plugin uses its defaults, which is what the course shows. At the game's next start it "
                    "writes its default file there.")
            << "</p>\n";
    } else if (count == 0 && judged) {
        out << "<h2>No settings problems</h2>\n<p>The plugin reads your file without a complaint.</p>\n";
    } else if (count == 0) {
        out << "<h2>No verdict on your settings file</h2>\n";
    } else {
        out << "<h2>" << count << (count == 1 ? " settings problem" : " settings problems") << "</h2>\n<ul>\n";
        for (const auto& p : view.problems) {
            out << "<li><span class=\"where\">" << Where(view, p.line) << ":</span> " << Html(p.text) << "</li>\n";
        }
        out << "</ul>\n";
        if (view.unlisted > 0) {
            out << "<p class=\"unlisted\">" << Html(Count(view.unlisted, "more problem", "more problems"))
                << (view.unlisted == 1 ? " is" : " are")
                << " not listed: the plugin words only the first ones of a file and counts the rest.</p>\n";
        }
    }
    if (view.plugin.read) {
        out << "<p class=\"verdict\">" << Html(Taken(view.plugin)) << "</p>\n";
    }
    if (!judged) {
        const bool completed = std::any_of(course.yours.begin(), course.yours.end(),
                                           [](const LegRun& run) { return run.completed; });
        out << "<p class=\"note\">The plugin's own verdict on your file is missing: "
            << (completed ? "its log holds no reading of the file." : "no run with your settings completed (see below).")
            << "</p>\n";
    }
    out << "</section>\n";
    if (!view.notes.empty()) {
        out << "<section id=\"notes\">\n<h2>Good to know</h2>\n<ul>\n";
        for (const auto& n : view.notes) {
            out << "<li class=\"info\"><span class=\"line\">" << Where(view, n.line) << ":</span> " << Html(n.text)
                << "</li>\n";
        }
        out << "</ul>\n</section>\n";
    }
}

} // namespace

std::string Report(const Course& whole) {
    const Course course = WithoutUnfinishedCurves(whole);
    std::ostringstream out;
    WriteHead(course, out);
    WriteProblems(course, out);
    out << Failures(course);
    if (course.settings.present) {
        out << FileListing(course.settings);
    }
    out << EverySetting(course.settings);
    out << "<h2>Summary</h2>\n" << Summary(course);
    const std::string data = WriteLegs(course, out);
    out << "<script type=\"application/json\" id=\"course-data\">" << data << "</script>\n"
        // The page's script draws nothing itself (the charts are in the page already): it reads
        // values under the pointer and leaves a line for checks in data-check.
        << "<script>\n" << Page::script << "\n</script>\n";
    if (course.watching) {
        out << "<script>\n" << Page::watch << "\n</script>\n";
    }
    out << "</body>\n</html>\n";
    return out.str();
}

} // namespace Sim::Preview
