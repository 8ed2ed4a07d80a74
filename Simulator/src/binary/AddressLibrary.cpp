/*
 * Builds a binary table of IDs and offsets, in which a record can be stored as a short distance
 * from the one before it, and can damage that table on purpose. BuildRecords mixes the game's
 * entries with fillers that exercise the different codes, EncodeRecords turns the list into bytes,
 * and WriteFile applies the requested fault and puts the header in front. Record order matters
 * throughout, because operands may depend on the previous ID and offset. A code of -1 leaves the
 * choice to the encoder, and edits to the list reset all codes to it.
 */
#include "AddressLibrary.h"

#include <algorithm>
#include <stdexcept>

namespace Sim::AddressLibrary {

namespace {

// Operand size of each code: 0 = 8 bytes, 1 = none, 2/3 = 1 byte, 4/5/6 = 2 bytes, 7 = 4 bytes.
constexpr int operandSize[8] = {8, 0, 1, 1, 2, 2, 2, 4};

// Whether `code` turns `previous` into `target`; sets the operand.
bool Fits(int code, std::uint64_t previous, std::uint64_t target, std::uint64_t& operand) {
    switch (code) {
    case 0:
        operand = target;
        return true;
    case 1:
        operand = 0;
        // Code 1 has no operand, so it can express nothing but a step of exactly one.
        return target == previous + 1;
    case 2:
        // Unsigned subtraction wraps when the target lies on the wrong side, and the huge result
        // then fails the limit. From 101 to 90, code 2 computes 2^64 - 11 and is refused, while
        // code 3 computes 11 and fits.
        operand = target - previous;
        return operand < 0x100;
    case 3:
        operand = previous - target;
        return operand < 0x100;
    case 4:
        operand = target - previous;
        return operand < 0x10000;
    case 5:
        operand = previous - target;
        return operand < 0x10000;
    case 6:
        // Codes 6 and 7, like 0, store the target itself, so the previous value plays no part in
        // them.
        operand = target;
        return target < 0x10000;
    case 7:
        operand = target;
        return target < 0x100000000ull;
    default:
        return false;
    }
}

// The value `code` gives, for fillers whose value follows from the code chosen.
std::uint64_t Apply(int code, std::uint64_t previous, std::uint64_t operand) {
    switch (code) {
    case 1:
        return previous + 1;
    case 2:
    case 4:
        return previous + operand;
    case 3:
    case 5:
        return previous - operand;
    // Codes 0, 6 and 7 land here, as their operand already is the value.
    default:
        return operand;
    }
}

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int size) {
    // Least significant byte first: 0x1234 in two bytes becomes 34 12. A size of 0 writes nothing,
    // which is what code 1 needs.
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Picks the code with the shortest operand. Code 0 fits any target, so the result is never -1 and
// can index operandSize.
int Cheapest(std::uint64_t previous, std::uint64_t target, std::uint64_t& operand) {
    int best = -1;
    std::uint64_t bestOperand = 0;
    // Only a strictly shorter operand replaces the best so far, so ties go to the code listed
    // first. From 1000 to 1300 the distance is too big for code 2; codes 4 and 6 both take two
    // bytes, and 4 wins with operand 300.
    for (int code : {1, 2, 3, 4, 5, 6, 7, 0}) {
        std::uint64_t candidate = 0;
        if (Fits(code, previous, target, candidate) && (best < 0 || operandSize[code] < operandSize[best])) {
            best = code;
            bestOperand = candidate;
        }
    }
    operand = bestOperand;
    return best;
}

// Filler IDs in file order, each with the ID code it is to be written with. Before a filler, the
// game's IDs below `gameBelow` are written, so that the game's IDs of the contract fall in
// between in ascending order. Codes 3 and 5 step back into gaps that no other ID uses.
struct Filler {
    std::uint64_t id;
    int idCode;
    // The bound is exclusive, and 0 lets no game ID through, so such a filler directly follows
    // whatever was written last.
    std::uint64_t gameBelow;
};
// The order is part of the data. 90 with code 3 relies on 101 standing before it, and 1870209 with
// code 1 fits only if the game's last ID written is 1870208.
constexpr Filler fillers[] = {
    {100, 2, 0},           {101, 1, 0},           {90, 3, 0},
    {5000, 4, 0},          {4000, 5, 0},          {60000, 6, 0},
    {60001, 1, 0},         {34460, 2, 34460},     {36267, 1, 36267},
    {36700, 3, 36755},     {86124, 1, 86124},     {100000, 4, 0},
    {166300, 3, 166308},   {198220, 1, 198220},   {198000, 3, 0},
    {865000, 3, 865060},   {878300, 3, 878340},   {878301, 1, 0},
    {1870209, 1, 1870209}, {1870300, 2, 0},       {1870100, 3, 0},
    {1900000, 4, 0},       {1890000, 5, 0},       {3000000000ull, 7, 0},
    {5000000000ull, 0, 0}, {5000000001ull, 1, 0},
};

// The operand of the offset code of the filler at `index`, from the previous offset `base` (in the
// unit the code is scaled by): every code a distance it can reach.
std::uint64_t FillerOffsetOperand(int code, bool scaled, std::uint64_t base, std::uint64_t index) {
    switch (code) {
    case 0:
        // Unscaled, the result lies above 32 bits, out of reach of the four-byte code 7;
        // multiplied by a pointer size of 8, the scaled one does too.
        return scaled ? 0x20000000ull + index : 0x100001000ull + 0x100ull * index;
    case 2:
        return scaled ? 3 : 0x18;
    case 3:
        // The step back is capped at `base`, because Apply subtracts without a check and would
        // wrap below zero.
        return std::min<std::uint64_t>(scaled ? 3 : 0x18, base);
    case 4:
        return scaled ? 0x300 : 0x1800;
    case 5:
        return std::min<std::uint64_t>(scaled ? 0x300 : 0x1800, base);
    case 6:
        // Adding the index gives fillers that use the same absolute code different offsets.
        return (scaled ? 0x246 : 0x1230) + 8ull * index;
    case 7:
        return (scaled ? 0x1579BCull : 0xABCDE0ull) + index;
    // Code 1 ends here: it has no operand, and Apply adds the one itself.
    default:
        return 0;
    }
}

} // namespace

std::vector<Record> BuildRecords(std::vector<Entry> gameEntries) {
    // addGame moves a single cursor forward and stops at the first ID that is not below its bound,
    // so the entries must be in ascending order.
    std::sort(gameEntries.begin(), gameEntries.end(),
              [](const Entry& a, const Entry& b) { return a.id < b.id; });
    std::vector<Record> records;
    std::uint64_t previousId = 0;
    std::uint64_t previousOffset = 0;
    std::size_t game = 0;
    // Game entries carry no fixed codes. Updating the previous ID and offset here matters, as the
    // next filler's codes are tested and computed from them.
    auto addGame = [&](std::uint64_t below) {
        while (game < gameEntries.size() && gameEntries[game].id < below) {
            records.push_back({gameEntries[game], -1, -1, false});
            previousId = gameEntries[game].id;
            previousOffset = gameEntries[game].offset;
            ++game;
        }
    };
    int fillerIndex = 0;
    for (const Filler& filler : fillers) {
        addGame(filler.gameBelow);
        bool taken = std::any_of(gameEntries.begin(), gameEntries.end(),
                                 [&](const Entry& e) { return e.id == filler.id; });
        // An ID the game already uses keeps the game's offset. The filler is skipped without
        // advancing fillerIndex, so the cycle of offset codes gets no gap.
        if (taken) {
            continue;
        }
        std::uint64_t unused = 0;
        // If the neighbouring game IDs make the planned code unreachable, the filler stays in the
        // list and the encoder picks its code.
        int idCode = Fits(filler.idCode, previousId, filler.id, unused) ? filler.idCode : -1;
        // Offset codes run through 0..7, unscaled on even rounds and scaled on odd ones.
        int code = fillerIndex % 8;
        // Fillers 0 to 7 use the eight codes unscaled, 8 to 15 scaled, 16 to 23 unscaled again.
        bool scaled = (fillerIndex / 8) % 2 == 1;
        std::uint64_t unit = scaled ? PointerSize : 1;
        // The division rounds down exactly as in EncodeRecords, so the fixed code still fits
        // there. With a unit of 8, a previous offset of 0x105 gives base 0x20; code 2 adds 3, and
        // the new offset is 0x23 * 8 = 0x118.
        std::uint64_t base = previousOffset / unit;
        std::uint64_t operand =
            FillerOffsetOperand(code, scaled, base, static_cast<std::uint64_t>(fillerIndex));
        std::uint64_t offset = Apply(code, base, operand) * unit;
        records.push_back({{filler.id, offset}, idCode, code, scaled});
        previousId = filler.id;
        previousOffset = offset;
        ++fillerIndex;
    }
    // Writes the game entries left over after the last filler.
    addGame(~0ull);
    return records;
}

// Encodes the records in the order given, starting from a previous ID and offset of 0. `usage` and
// `starts` may be null; a fixed code that cannot reach its value throws std::logic_error.
std::vector<std::uint8_t> EncodeRecords(const std::vector<Record>& records, std::uint32_t pointerSize,
                                        CodeUsage* usage, std::vector<std::size_t>* starts) {
    std::vector<std::uint8_t> out;
    std::uint64_t previousId = 0;
    std::uint64_t previousOffset = 0;
    CodeUsage used;
    for (const Record& record : records) {
        std::uint64_t idOperand = 0;
        int idCode = record.idCode;
        if (idCode < 0) {
            idCode = Cheapest(previousId, record.entry.id, idOperand);
        } else if (!Fits(idCode, previousId, record.entry.id, idOperand)) {
            throw std::logic_error("ID code " + std::to_string(idCode) + " cannot reach ID " +
                                   std::to_string(record.entry.id));
        }

        std::uint64_t offsetOperand = 0;
        int offsetCode = record.offsetCode;
        bool scaled = record.scaled;
        if (offsetCode < 0) {
            offsetCode = Cheapest(previousOffset, record.entry.offset, offsetOperand);
            // The scaled form, where it is shorter.
            if (pointerSize != 0 && record.entry.offset % pointerSize == 0) {
                std::uint64_t scaledOperand = 0;
                int scaledCode =
                    Cheapest(previousOffset / pointerSize, record.entry.offset / pointerSize, scaledOperand);
                if (operandSize[scaledCode] < operandSize[offsetCode]) {
                    offsetCode = scaledCode;
                    offsetOperand = scaledOperand;
                    scaled = true;
                }
            }
        } else {
            std::uint64_t unit = scaled ? pointerSize : 1;
            // A scaled record with pointer size 0 has unit 0 and must be caught before the
            // remainder is taken.
            if (unit == 0 || record.entry.offset % unit != 0 ||
                !Fits(offsetCode, previousOffset / unit, record.entry.offset / unit, offsetOperand)) {
                throw std::logic_error("offset code " + std::to_string(offsetCode) + " cannot reach offset " +
                                       std::to_string(record.entry.offset));
            }
        }
        if (starts) {
            starts->push_back(out.size());
        }
        // Bits 0 to 2 hold the ID code, bits 4 to 6 the offset code and bit 7 the scaling; bit 3
        // stays clear. ID code 1 with scaled offset code 2 gives 0xA1.
        out.push_back(static_cast<std::uint8_t>(idCode | (offsetCode << 4) | (scaled ? 0x80 : 0)));
        Put(out, idOperand, operandSize[idCode]);
        Put(out, offsetOperand, operandSize[offsetCode]);
        used.idCodes = static_cast<std::uint8_t>(used.idCodes | (1u << idCode));
        if (scaled) {
            used.scaledOffsetCodes = static_cast<std::uint8_t>(used.scaledOffsetCodes | (1u << offsetCode));
        } else {
            used.offsetCodes = static_cast<std::uint8_t>(used.offsetCodes | (1u << offsetCode));
        }
        // The previous offset is kept in bytes, not units, so scaled and unscaled records can
        // follow each other freely.
        previousId = record.entry.id;
        previousOffset = record.entry.offset;
    }
    if (usage) {
        *usage = used;
    }
    return out;
}

std::vector<std::uint8_t> EncodeHeader(const Header& header) {
    std::vector<std::uint8_t> out;
    Put(out, header.format, 4);
    for (auto part : header.version) {
        Put(out, part, 4);
    }
    // The name is written without a terminator; this length alone marks where it ends.
    Put(out, header.name.size(), 4);
    out.insert(out.end(), header.name.begin(), header.name.end());
    Put(out, header.pointerSize, 4);
    Put(out, header.count, 4);
    return out;
}

namespace {

// The fixed codes of the neighbours of a changed record may no longer fit; the encoder chooses for all.
void LetEncoderChoose(std::vector<Record>& records) {
    for (auto& record : records) {
        record.idCode = -1;
        record.offsetCode = -1;
        // EncodeRecords starts from this flag even when it chooses the code itself, so a leftover
        // true would mark an unscaled offset as scaled.
        record.scaled = false;
    }
}

void DropId(std::vector<Record>& records, std::uint64_t missingId) {
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const Record& r) { return r.entry.id == missingId; });
    if (it == records.end()) {
        throw std::logic_error("missing_id " + std::to_string(missingId) + " is not one of the file's IDs");
    }
    // Removing a record changes the distance to the one after it, hence the new choice of codes.
    records.erase(it);
    LetEncoderChoose(records);
}

// Offsets no game function has, on the first ID the plugin looks up.
void BreakOffsets(std::vector<Record>& records, LibraryFault fault) {
    const bool offsetFault = fault == LibraryFault::OffsetOutsideImage || fault == LibraryFault::OffsetNearTop ||
                             fault == LibraryFault::OffsetsZero || fault == LibraryFault::DuplicateId;
    // Leaving early means that other faults do not require the console ID to be in the list.
    if (!offsetFault) {
        return;
    }
    constexpr std::uint64_t consoleId = 166307;
    auto console = std::find_if(records.begin(), records.end(),
                                [&](const Record& r) { return r.entry.id == consoleId; });
    if (console == records.end()) {
        throw std::logic_error("the console function's ID " + std::to_string(consoleId) +
                               " is not one of the file's IDs");
    }
    switch (fault) {
    case LibraryFault::OffsetOutsideImage:
        console->entry.offset = std::uint64_t{1} << 40;
        break;
    case LibraryFault::OffsetNearTop:
        // This is 0xFFFFFFFFFFFFFFF0, so adding 16 or more to it wraps around to small values.
        console->entry.offset = ~std::uint64_t{0} - 15;
        break;
    case LibraryFault::OffsetsZero:
        for (auto& record : records) {
            record.entry.offset = 0;
        }
        break;
    case LibraryFault::DuplicateId:
        // The copy goes right behind the original with an offset 0x10 higher. Inserting can
        // invalidate `console`, so it must not be used after this.
        records.insert(console + 1, Record{{consoleId, console->entry.offset + 0x10}});
        break;
    default:
        break;
    }
    LetEncoderChoose(records);
}

// The faults of the header's fields and of the encoded records.
void BreakHeaderOrBody(Header& header, std::vector<std::uint8_t>& body, const std::vector<Record>& records,
                       LibraryFault fault) {
    switch (fault) {
    case LibraryFault::Format1:
        header.format = 1;
        break;
    case LibraryFault::WrongVersion:
        header.version = {1, 14, 73, 0};
        break;
    case LibraryFault::LongName:
        header.name = "zephyrun-sim-long-name-x";
        break;
    case LibraryFault::HugeCount:
        header.count = 0x10000000u;
        break;
    // The pointer size faults change only the header. The body was already scaled by PointerSize,
    // so the declared unit and the one used disagree.
    case LibraryFault::ScaledZeroPointer:
        header.pointerSize = 0;
        break;
    case LibraryFault::ScaledPointer3:
        header.pointerSize = 3;
        break;
    case LibraryFault::ScaledPointer4:
        header.pointerSize = 4;
        break;
    case LibraryFault::ScaledPointer16:
        header.pointerSize = 16;
        break;
    case LibraryFault::NoRecords:
        header.count = 0;
        body.clear();
        break;
    case LibraryFault::BadType: {
        // A record of its own halfway: type 0x08 (bit 3 set) and some junk.
        std::vector<std::size_t> starts;
        // Encoding again yields the start of each record, so the junk goes in on a record boundary
        // instead of inside an operand. At least one record is needed.
        body = EncodeRecords(records, PointerSize, nullptr, &starts);
        auto middle = body.begin() + static_cast<long>(starts[starts.size() / 2]);
        body.insert(middle, {0x08, 0x11, 0x22, 0x33});
        // The inserted record is counted too, so the declared number still covers the records
        // behind it.
        header.count = static_cast<std::uint32_t>(records.size() + 1);
        break;
    }
    case LibraryFault::Reused:
        // Junk that cannot be decoded: every type byte has bit 3 set.
        std::fill(body.begin(), body.end(), 0xFF);
        break;
    default:
        break;
    }
}

} // namespace

std::vector<std::uint8_t> WriteFile(std::vector<Record> records, LibraryFault fault,
                                    std::uint64_t missingId) {
    if (fault == LibraryFault::MissingId) {
        DropId(records, missingId);
    }
    BreakOffsets(records, fault);
    Header header;
    // The count is taken after the list has been edited, so a dropped or duplicated ID is
    // included, and before BreakHeaderOrBody, which may overwrite it.
    header.count = static_cast<std::uint32_t>(records.size());
    std::vector<std::uint8_t> body = EncodeRecords(records, PointerSize);
    BreakHeaderOrBody(header, body, records, fault);

    std::vector<std::uint8_t> file = EncodeHeader(header);
    if (fault == LibraryFault::TruncatedHeader) {
        // With four version parts, 24 bytes come before the name, so the cut falls inside the
        // name's length field.
        file.resize(22);
        return file;
    }
    if (fault == LibraryFault::TruncatedRecords) {
        // The header keeps the full count while half the bytes go, and the cut may split a record.
        body.resize(body.size() / 2);
    }
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Gives the entries in ID order, whatever their order in the file. Entries that share an ID may
// come out in either order, as std::sort is not stable.
std::vector<Entry> SortedTable(const std::vector<Record>& records) {
    std::vector<Entry> table;
    for (const auto& record : records) {
        table.push_back(record.entry);
    }
    std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return table;
}

std::string FileName(Platform platform) {
    // Steam's name has no suffix, and any other platform gets `-1`; SectionName divides the
    // platforms in the same way, so the two must change together.
    return platform == Platform::Steam ? "versionlib-1-14-74-0.bin" : "versionlib-1-14-74-0-1.bin";
}

std::string SectionName(Platform platform) {
    return platform == Platform::Steam ? "CommonLibSF-Offsets-v2-1-14-74-0-0"
                                       : "CommonLibSF-Offsets-v2-1-14-74-0-1";
}

} // namespace Sim::AddressLibrary
