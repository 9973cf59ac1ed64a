/*
 * Rebuilds the layers and fields of a decoded view from its coloured lines. ReadDecodedDetail
 * takes the lines in order and sorts them by the colour of their first column. A title opens a
 * layer, which takes the data rows and fields that follow until the next title. ReadFields cuts a
 * line into runs of one colour, so each value finds its name by coming after it.
 */
#include "tests/display/detail_fields.h"

#include "display/detail_writer.h"

namespace {
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A grey run holds the gap before a field and its name, or several names
// of fields without a value, two blanks apart.
void AddNames(DetailLayer* layer, const std::string& run) {
    // For "  A  B" the first gap is at 0 and gives an empty name, which is dropped; then A and B
    // each become a field with an empty value.
    size_t at = 0;
    while (at < run.size()) {
        size_t gap = run.find("  ", at);
        std::string name = Trimmed(run.substr(at, gap == std::string::npos ? std::string::npos : gap - at));
        if (!name.empty()) layer->fields.emplace_back(name, "");
        if (gap == std::string::npos) break;
        at = gap + 2;
    }
}

void ReadFields(DetailLayer* layer, const DecodedLine& line) {
    int column = kDetailFieldColumn;
    while (column < kDecodedLineWidth) {
        uint8_t colour = line.attributes[column];
        // The first cell always matches its own colour, so every pass moves on by at least one
        // column.
        int end = column;
        while (end < kDecodedLineWidth && line.attributes[end] == colour) ++end;
        std::string run(line.text + column, line.text + end);
        if (colour == COLOUR_DETAIL_NAME) {
            AddNames(layer, run);
        } else if (colour == COLOUR_DETAIL_VALUE) {
            if (layer->fields.empty()) layer->fields.emplace_back("", "");
            // The value goes to the last name added to the layer, even one from an earlier line,
            // and replaces what it held.
            layer->fields.back().second = Trimmed(run);
        }
        column = end;
    }
}

bool IsDataRow(const DecodedLine& line) {
    // "   030  45" passes: blank at 0, offset digit at 3, blank at 6.
    return line.attributes[0] == COLOUR_DUMP_OFFSET && line.text[0] == ' ' && line.text[3] != ' ' && line.text[6] == ' ';
}
}  // namespace

const DetailLayer* ReadDetail::Layer(const std::string& title) const {
    for (const DetailLayer& layer : layers)
        if (layer.title == title) return &layer;
    return nullptr;
}

ReadDetail ReadDecodedDetail(const DecodedDetail& detail) {
    ReadDetail read;
    for (uint16_t i = 0; i < detail.count; ++i) {
        const DecodedLine& line = detail.lines[i];
        if (line.attributes[0] == COLOUR_DETAIL_NOTICE) {
            read.notices.push_back(Trimmed(line.text));
            continue;
        }
        if (IsDataRow(line)) {
            if (!read.layers.empty()) ++read.layers.back().dataRows;
            continue;
        }
        if (line.attributes[0] == COLOUR_DETAIL_TITLE) {
            // No continue here: the title's own line can also hold fields, which go to the new
            // layer.
            read.layers.push_back({Trimmed(std::string(line.text, line.text + kDetailFieldColumn)), {}, 0});
        }
        if (!read.layers.empty()) ReadFields(&read.layers.back(), line);
    }
    return read;
}

// A field without a value gives a pointer to "", so nullptr means the name is absent.
const std::string* FieldValue(const DetailLayer& layer, const std::string& name) {
    for (const auto& field : layer.fields)
        if (field.first == name) return &field.second;
    return nullptr;
}

std::vector<std::string> FieldValues(const DetailLayer& layer, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& field : layer.fields)
        if (field.first == name) values.push_back(field.second);
    return values;
}

std::string DetailText(const DecodedDetail& detail) {
    std::string text;
    for (uint16_t i = 0; i < detail.count; ++i) {
        std::string line = detail.lines[i].text;
        // On a blank line npos + 1 wraps to 0, which leaves just the line break.
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}
