/*
 * Converts command-line arguments to UTF-8 with iconv, from the encoding of the locale in force at
 * the time of the call. One that cannot be converted becomes an empty string but keeps its place
 * in the list.
 */
#include "host_arguments.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

std::string localeArgumentToUtf8(const char *argument)
{
    if (!argument)
        return {};
    // Converting also from UTF-8 itself checks that the bytes are UTF-8.
    const iconv_t converter = iconv_open("UTF-8", nl_langinfo(CODESET));
    if (converter == iconv_t(-1))
        return {};
    std::string input(argument);
    // Four bytes, the longest UTF-8 character, for each input byte: "abc" gets 16 bytes, leaves 13
    // unused and is cut to 3 below.
    std::string output(input.size() * 4 + 4, '\0');
    char *in = input.data();
    size_t inLeft = input.size();
    char *out = output.data();
    size_t outLeft = output.size();
    const size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (converted == size_t(-1) || inLeft != 0)
        return {};
    output.resize(output.size() - outLeft);
    return output;
}

std::vector<std::string> hostCommandLineArguments(int argc, char **argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(localeArgumentToUtf8(argv[i]));
    return arguments;
}
