/*
 * Runs the program with the library's default module path and message-box errors.
 */
#include "app_module_library.h"
#include "host_program.h"

int main(int argc, char **argv)
{
    return runHostProgram(argc, argv, AppModuleLibrary::defaultPath(), &HostProgram::presentErrorWindow);
}
