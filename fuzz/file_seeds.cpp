// file_seeds DIR: the generated seeds of the file readers' fuzz targets,
// into DIR/pool_file, DIR/filter_set and DIR/report, each seed in its
// target's input layout. The frames are the project's own (every capture
// of tests/data/captures through convert's code, and the simulated
// segment's traffic); the files are what Put and Store write of them, and
// version 1.0 files made of the same records. The build runs it; fuzz/
// run_all.sh adds DIR/NAME to target NAME's seeds.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "capture/buffer_pool.h"
#include "capture/frame_record.h"
#include "files/data_file.h"
#include "files/filter_set_file.h"
#include "files/pool_file.h"
#include "filters/filter_table.h"
#include "fuzz/seed_pools.h"

namespace {
std::string outDirectory;

void PutWord(SeedBytes* bytes, size_t at, uint16_t value) {
    (*bytes)[at] = static_cast<uint8_t>(value & 0xFF);
    (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// --- pool_file: a Get pool of another frame size, then the file ------------

struct Pairing {
    uint16_t fileFrameSize;
    uint16_t getFrameSize;
};
// Records cut and padded both ways, and the frame sizes below 20 that a
// damaged or foreign file may say.
constexpr Pairing kPairings[] = {{20, 1514}, {32, 20}, {64, 32}, {1514, 64}, {0, 20}, {8, 60}};

SeedBytes PoolFileSettings(uint16_t getFrameSize, uint8_t flags) {
    SeedBytes settings(5, 0);
    PutWord(&settings, 0, static_cast<uint16_t>(getFrameSize - kMinFrameSize));
    settings[2] = 7;  // 8 records: the longer files wrap
    settings[3] = flags;
    return settings;
}

uint16_t FramesAt(uint16_t frameSize) { return frameSize > 256 ? 3 : 12; }

void PoolFileSeeds(const SeedSource& source, int n) {
    const std::string directory = outDirectory + "/pool_file";
    for (const Pairing& pairing : kPairings) {
        if (FillSeedPool(source, pairing.fileFrameSize, FramesAt(pairing.fileFrameSize)) == 0) return;
        WriteSeed(directory, source.name + "-" + std::to_string(pairing.fileFrameSize),
                  PoolFileSettings(pairing.getFrameSize, static_cast<uint8_t>(n++ & 3)), PutBytes());
    }
    FillSeedPool(source, kOldFrameSize, 12);
    const SeedBytes old = OldVersionBytes();
    WriteSeed(directory, source.name + "-1.0", PoolFileSettings(64, static_cast<uint8_t>(n & 3)), old);
    WriteSeed(directory, source.name + "-1.0-small-pool", PoolFileSettings(20, 0), old);
}

// --- report: the settings, then the records --------------------------------

constexpr uint16_t kReportFrameSizes[] = {0, 20, 32, 64, 1514};
constexpr uint16_t kDumpLimits[] = {0, 64, 1514, 20};

void ReportSeeds(const SeedSource& source, int n) {
    for (uint16_t frameSize : kReportFrameSizes) {
        const uint16_t held = FillSeedPool(source, frameSize, FramesAt(frameSize));
        if (held == 0) return;
        SeedBytes settings(24, 0);
        PutWord(&settings, 0, frameSize);
        const int decode = n % 3, time = n / 3 % 3;
        settings[2] = static_cast<uint8_t>(decode | time << 2 | (n & 1) << 4 | 0x20 | (n & 2) << 5);
        PutWord(&settings, 3, kDumpLimits[n % 4]);
        if (n % 5 == 4) {
            settings[5] = 1;  // wrapped at its third record
            PutWord(&settings, 6, 2);
        }
        settings[12] = 12;  // the Marked reference: 12:30:15.50
        settings[13] = 30;
        settings[14] = 15;
        settings[15] = 50;
        settings[18] = 14;  // 14 December 1990, a Friday
        settings[19] = 12;
        PutWord(&settings, 20, 1990);
        settings[22] = 5;
        SeedBytes records = PutBytes();
        records.erase(records.begin(), records.begin() + 16);
        WriteSeed(outDirectory + "/report", source.name + "-" + std::to_string(frameSize), settings, records);
        ++n;
    }
}

// --- filter_set: the settings, Store's file, then a frame ------------------

FilterTable* const kSetOrder[] = {&traceFilters,  &appearFilters,    &startTriggers,
                                  &endTriggers,   &highlightFilters, &locateFilters};

void SetPattern(FilterEntry& entry, uint8_t kind, const uint8_t* frame, int length) {
    entry.criteria = static_cast<uint8_t>(entry.criteria | kind);
    SetPatternLength(entry, static_cast<int16_t>(length));
    std::memcpy(entry.pattern, frame, static_cast<size_t>(length));
}

// Entries of every kind that the frame meets: its addresses, SAPs and
// bytes past the 802.2 header; every fourth set is damaged as a file from
// elsewhere may be.
void BuildSet(const uint8_t* frame, int n) {
    for (FilterTable* table : kSetOrder) std::memset(table, 0, sizeof *table);
    traceFilters.entry[0].criteria = CRIT_DEST;
    std::memcpy(traceFilters.entry[0].destination, frame, kAddressLength);
    traceFilters.entry[1].criteria = CRIT_SOURCE;
    std::memcpy(traceFilters.entry[1].source, frame + 6, kAddressLength);
    SetPattern(traceFilters.entry[1], PATTERN_HEX, frame + 18, 4);
    appearFilters.entry[0].criteria = CRIT_SSAP;
    appearFilters.entry[0].ssap = frame[15];
    appearFilters.entry[1].criteria = CRIT_COMMAND;
    appearFilters.entry[1].command = static_cast<uint8_t>('a' + n % 14);
    startTriggers.entry[0].criteria = CRIT_DSAP;
    startTriggers.entry[0].dsap = frame[14];
    SetPattern(endTriggers.entry[0], PATTERN_EBCDIC, frame + 22, 6);
    highlightFilters.entry[0].criteria = CRIT_SOURCE;
    std::memcpy(highlightFilters.entry[0].source, frame + 6, kAddressLength);
    highlightFilters.entry[0].colour = static_cast<uint8_t>(n % 17);
    SetPattern(highlightFilters.entry[1], PATTERN_ASCII, frame + 30, 13);
    highlightFilters.entry[1].colour = 16;
    SetPattern(locateFilters.entry[0], PATTERN_ASCII, frame + 40, 8);
    if (n % 4 != 3) return;
    SetPatternLength(locateFilters.entry[0], 300);
    appearFilters.entry[1].command = 'z';
    highlightFilters.entry[0].colour = 40;
    traceFilters.entry[1].criteria = static_cast<uint8_t>(CRIT_SOURCE | PATTERN_HEX | PATTERN_ASCII);
}

DataFile setFile;

SeedBytes StoreBytes() {
    SeedBytes bytes(kFilterSetSize);
    DataFileAttachMemory(&setFile, bytes.data(), bytes.size());
    WriteFilterSet(&setFile);
    return bytes;
}

void FilterSetSeeds(const SeedSource& source, int n) {
    const uint16_t frames = FillSeedPool(source, kMaxFrameSize, 4);
    for (uint16_t i = 0; i < frames; ++i, ++n) {
        const FrameRecord* record = FrameTable[i];
        const uint16_t held = PoolHeldBytes(i);
        SeedBytes frame(RecordBytes(record) + REC_DATA, RecordBytes(record) + REC_DATA + held);
        frame.resize(frame.size() < 60 ? 60 : frame.size(), 0);  // the patterns' bytes
        BuildSet(frame.data(), n);
        SeedBytes file = StoreBytes();
        // Every third file is cut short: the tables after it keep theirs.
        if (n % 3 == 2) file.resize(600);
        SeedBytes settings(6, 0);
        settings[0] = static_cast<uint8_t>((n & 1) | (n & 6) | (i & 3) << 3);
        settings[1] = static_cast<uint8_t>(n % 9);
        PutWord(&settings, 2, static_cast<uint16_t>(file.size()));
        PutWord(&settings, 4, held);
        file.insert(file.end(), frame.begin(), frame.begin() + held);
        WriteSeed(outDirectory + "/filter_set", source.name + "-" + std::to_string(i), settings, file);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: file_seeds DIR\n");
        return 2;
    }
    outDirectory = argv[1];
    for (const char* target : {"pool_file", "filter_set", "report"}) std::filesystem::remove_all(outDirectory + "/" + target);
    int n = 0;
    for (const SeedSource& source : SeedSources(LENS_CAPTURES_DIR)) {
        PoolFileSeeds(source, n);
        ReportSeeds(source, n);
        FilterSetSeeds(source, n);
        ++n;
    }
    return 0;
}
