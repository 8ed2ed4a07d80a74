#include "Settings/FileGuard.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace Settings {

namespace {

bool IsBareKeyCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

// The end of a string that opens at `start` with `quote`; escapes only in basic strings.
std::size_t StringEnd(std::string_view text, std::size_t start, char quote) {
    const std::size_t size = text.size();
    const bool multiLine = start + 2 < size && text[start + 1] == quote && text[start + 2] == quote;
    std::size_t i = start + (multiLine ? 3 : 1);
    while (i < size) {
        const char c = text[i];
        if (c == '\\' && quote == '"') {
            i += 2;
        } else if (multiLine && c == quote && i + 2 < size && text[i + 1] == quote && text[i + 2] == quote) {
            // Up to two more quotes still belong to the content.
            i += 3;
            for (int extra = 0; extra < 2 && i < size && text[i] == quote; ++extra) {
                ++i;
            }
            return i;
        } else if (!multiLine && (c == quote || c == '\n')) {
            return i + 1;
        } else {
            ++i;
        }
    }
    return size;
}

// One pass over the text as the parser reads it: strings and comments skipped, runs of words or
// strings joined by dots counted as key parts, table headers at the start of a line, arrays and
// inline tables opened and closed. Where the text stops being valid TOML the parser stops too, so
// only what comes before that point has to be read exactly as the parser reads it; everything the
// scan cannot tell apart (a value's words, a string value) is counted as if it were a key part.
// Bounded, it stops at the first bound the text breaks; unbounded, it only measures the depth.
class Scan {
  public:
    Scan(std::string_view text, bool bounded) : text_(text), bounded_(bounded) {}

    std::optional<std::string> Run() {
        // The parser skips one byte-order mark at the very start: what follows is still at the
        // start of the first line.
        std::size_t i = text_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        while (i < text_.size()) {
            const char c = text_[i];
            std::optional<std::string> refusal;
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '.' && afterPart_) {
                afterPart_ = false;
                afterDot_ = true;
                ++i;
            } else if (IsBareKeyCharacter(c) || c == '"' || c == '\'') {
                const std::size_t end = IsBareKeyCharacter(c) ? BareEnd(i) : StringEnd(text_, i, c);
                refusal = Part(text_.substr(i, end - i));
                i = end;
            } else if (c == '[' && lineStart_ && levels_.empty()) {
                refusal = OpenHeader(i);
            } else if (c == '[' || c == '{') {
                refusal = Open();
                ++i;
            } else if (c == ']' && inHeader_) {
                refusal = CloseHeader(i);
            } else if (c == '=' && afterPart_) {
                // Only a key's parts make tables before "=", not the words of a value.
                refusal = CountDotted();
                i = Other(i);
            } else {
                i = Other(i);
            }
            if (refusal) {
                return refusal;
            }
        }
        return std::nullopt;
    }

    std::size_t Deepest() const { return deepest_; }

  private:
    std::size_t Base() const { return levels_.empty() ? tableDepth_ : levels_.back(); }

    void EndRun() {
        parts_ = 0;
        afterPart_ = false;
        afterDot_ = false;
    }

    std::optional<std::string> Part(std::string_view word) {
        parts_ = afterDot_ ? parts_ + 1 : 1;
        afterPart_ = true;
        afterDot_ = false;
        lineStart_ = false;
        if (bounded_ && parts_ > maxKeyParts) {
            return fmt::format("A key or table header has more than {} parts joined by dots", maxKeyParts);
        }
        if (auto refusal = CountFloat(word)) {
            return refusal;
        }
        // A header's tables are made once it is closed, and counted there.
        return inHeader_ ? std::nullopt : Reach(Base() + parts_);
    }

    std::optional<std::string> Reach(std::size_t depth) {
        reach_ = std::max(reach_, depth);
        deepest_ = std::max(deepest_, depth);
        if (bounded_ && depth > maxNesting) {
            return fmt::format("Tables, arrays and dotted keys are nested more than {} levels deep",
                               maxNesting);
        }
        return std::nullopt;
    }

    // Each part of a key or header of two or more parts makes a table the parser lists, or walks
    // through one it looks up in such lists.
    std::optional<std::string> CountDotted() {
        if (parts_ < 2) {
            return std::nullopt;
        }
        dottedParts_ += parts_;
        if (bounded_ && dottedParts_ > maxDottedParts) {
            return fmt::format("Keys and table headers hold more than {} parts joined by dots in all",
                               maxDottedParts);
        }
        return std::nullopt;
    }

    // A run of words that starts like a number and has a dot or an exponent: a float, or (counted
    // all the same) a key written so. The seconds of a time of day follow a colon.
    std::optional<std::string> CountFloat(std::string_view word) {
        if (parts_ == 1) {
            const std::size_t at = static_cast<std::size_t>(word.data() - text_.data());
            const std::string_view digits = word.substr(word.starts_with('-') ? 1 : 0);
            runIsNumber_ =
                !digits.empty() && digits[0] >= '0' && digits[0] <= '9' && (at == 0 || text_[at - 1] != ':');
            runIsFloat_ = false;
            const bool hex = digits.size() > 1 && (digits[1] == 'x' || digits[1] == 'X');
            if (!runIsNumber_ || hex || digits.find_first_of("eE") == std::string_view::npos) {
                return std::nullopt;
            }
        } else if (!runIsNumber_ || runIsFloat_) {
            return std::nullopt;
        }
        runIsFloat_ = true;
        ++floats_;
        if (bounded_ && floats_ > maxFloats) {
            return fmt::format("The file holds more than {} numbers with a fraction or an exponent",
                               maxFloats);
        }
        return std::nullopt;
    }

    std::size_t BareEnd(std::size_t i) const {
        while (i < text_.size() && IsBareKeyCharacter(text_[i])) {
            ++i;
        }
        return i;
    }

    // "[" or "[[" at the start of a line outside any value.
    std::optional<std::string> OpenHeader(std::size_t& i) {
        inHeader_ = true;
        headerArray_ = i + 1 < text_.size() && text_[i + 1] == '[';
        lineStart_ = false;
        EndRun();
        i += headerArray_ ? 2 : 1;
        if (!headerArray_) {
            return std::nullopt;
        }
        ++arrayHeaders_;
        if (bounded_ && arrayHeaders_ > maxArrayHeaders) {
            return fmt::format("Arrays of tables have more than {} headers in all", maxArrayHeaders);
        }
        return std::nullopt;
    }

    std::optional<std::string> CloseHeader(std::size_t& i) {
        i += headerArray_ && i + 1 < text_.size() && text_[i + 1] == ']' ? 2 : 1;
        const std::size_t parts = std::max<std::size_t>(parts_, 1);
        // Any part may name an array of tables, a level for the array and one for its last table,
        // but no more of them than "[[" headers so far; the last part of a "[" header is a table.
        const std::size_t arrays = std::min(headerArray_ ? parts : parts - 1, arrayHeaders_);
        tableDepth_ = parts + arrays;
        reach_ = tableDepth_;
        inHeader_ = false;
        auto refusal = CountDotted();
        EndRun();
        if (refusal) {
            return refusal;
        }
        return Reach(tableDepth_);
    }

    // An array or inline table one level below the deepest point of the entry it belongs to.
    std::optional<std::string> Open() {
        const std::size_t depth = std::max(reach_, Base()) + 1;
        levels_.push_back(depth);
        lineStart_ = false;
        EndRun();
        return Reach(depth);
    }

    std::size_t Other(std::size_t i) {
        const char c = text_[i];
        if (c == '#') {
            const std::size_t lineEnd = text_.find('\n', i);
            EndRun();
            return lineEnd == std::string_view::npos ? text_.size() : lineEnd;
        }
        if ((c == ']' || c == '}') && !levels_.empty()) {
            levels_.pop_back();
        } else if (c == ',') {
            reach_ = Base();
        } else if (c == '\n' && levels_.empty()) {
            lineStart_ = true;
            reach_ = tableDepth_;
        }
        if (c != '\n' && c != '\r') {
            lineStart_ = false;
        }
        EndRun();
        return i + 1;
    }

    std::string_view text_;
    bool bounded_;
    std::vector<std::size_t> levels_; // the depth of the entries of each open array or inline table
    std::size_t tableDepth_ = 0;      // of the keys under the last table header
    std::size_t reach_ = 0;           // the deepest point of the entry being read
    std::size_t deepest_ = 0;         // of the whole text so far
    std::size_t parts_ = 0;           // of the run of dotted parts being read
    std::size_t dottedParts_ = 0;     // of all keys and headers of two or more parts so far
    std::size_t arrayHeaders_ = 0;    // "[[" headers so far
    std::size_t floats_ = 0;          // runs counted by CountFloat so far
    bool runIsNumber_ = false;        // the run being read starts like a number
    bool runIsFloat_ = false;         // ... and has been counted as a float
    bool headerArray_ = false;        // inside "[["
    bool afterPart_ = false;          // the last thing seen was a word or a string, blanks aside
    bool afterDot_ = false;           // ... or a dot right after one
    bool lineStart_ = true;
    bool inHeader_ = false;
};

} // namespace

std::string LargerThanTheBound() {
    return fmt::format("File is larger than {} bytes, the most a settings file may hold", maxFileBytes);
}

std::optional<std::string> GuardRefusal(std::string_view text) {
    if (text.size() > maxFileBytes) {
        return LargerThanTheBound();
    }
    return Scan(text, true).Run();
}

std::size_t ScannedDepth(std::string_view text) {
    Scan scan(text, false);
    scan.Run();
    return scan.Deepest();
}

} // namespace Settings
