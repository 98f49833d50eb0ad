#pragma once
// Names of parameterised test cases, made from a case's description for the test list: each
// run of characters other than letters and digits becomes one "_".
#include <cctype>
#include <string>

inline std::string CaseName(const std::string& description) {
    std::string name;
    for (char c : description) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "_" : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for parameters with a description What.
struct TCaseNameOfWhat {
    template <class Info>
    std::string operator()(const Info& info) const { return CaseName(info.param.what); }
};
