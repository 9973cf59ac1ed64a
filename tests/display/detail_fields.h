// The decoded lines of a detail view read back into layers and fields,
// by their colours: a title in white at the left, names in grey, values
// in light cyan, notices in light red, and the dump's rows of data.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "display/decoded_detail.h"

struct DetailLayer {
    std::string title;
    std::vector<std::pair<std::string, std::string>> fields;  // name, value ("" for none)
    int dataRows = 0;
};

struct ReadDetail {
    std::vector<DetailLayer> layers;
    std::vector<std::string> notices;

    // The first layer with the title, or nullptr.
    const DetailLayer* Layer(const std::string& title) const;
};

ReadDetail ReadDecodedDetail(const DecodedDetail& detail);
// The value of the first field of the name, or nullptr.
const std::string* FieldValue(const DetailLayer& layer, const std::string& name);
// The values of every field of the name.
std::vector<std::string> FieldValues(const DetailLayer& layer, const std::string& name);
// All the lines as text, trailing blanks cut, for messages.
std::string DetailText(const DecodedDetail& detail);
