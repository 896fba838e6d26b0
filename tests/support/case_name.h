// Names each case of a GoogleTest table after the case's own `name`.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &param) const
    {
        return param.param.name;
    }
};
