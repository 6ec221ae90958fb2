// barehost: call orders of real multi-threaded VST2 hosts, made through the plug-in's entry alone.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "BareHost.h"

#include <cstring>
#include <iostream>

namespace
{
void printUsage()
{
    std::cout << "usage: barehost COMMAND PLUGIN.so [options]\n\ncommands:\n";
    for (const auto& command : barehost::commands())
        std::cout << "  " << command.name << " " << command.usage << "\n      " << command.purpose << "\n";
}
} // namespace

int main (int argc, char** argv)
{
    barehost::registerExitLinger();
    barehost::becomeHostThread();
    if (argc < 3)
    {
        printUsage();
        // Exits 0 only for "barehost --help"; any other command line too short for a command and a
        // plug-in, such as one with no arguments, exits 2.
        return argc == 2 && std::strcmp (argv[1], "--help") == 0 ? 0 : 2;
    }

    // The first command whose name equals argv[1] runs, and the plug-in is loaded only then, so an
    // unknown command never loads it.
    for (const auto& command : barehost::commands())
    {
        if (std::strcmp (command.name, argv[1]) != 0)
            continue;
        const barehost::Library library (argv[2]);
        if (! library.isLoaded())
        {
            std::cerr << "barehost: " << library.error() << "\n";
            return 1;
        }
        // Options are read from argv[3] on, past the command and the plug-in path.
        return command.run (library, barehost::Options (argc, argv, 3));
    }
    std::cerr << "barehost: no command " << argv[1] << "\n";
    printUsage();
    return 2;
}
