#include "table_rows.h"

#include <cstdio>

void Row(const std::string &measure, const std::string &value, const std::string &target,
         const std::string &verdict)
{
    std::printf("%s\t%s\t%s\t%s\n", measure.c_str(), value.c_str(), target.c_str(),
                verdict.c_str());
}

const char *Verdict(bool met)
{
    return met ? "met" : "MISSED";
}
