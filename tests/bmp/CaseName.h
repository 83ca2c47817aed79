// Names each case of a parameterised test after the `name` of its parameter.
#pragma once

#include <string>

namespace bmp::test {

struct CaseName {
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& info) const
    {
        return info.param.name;
    }
};

}  // namespace bmp::test
