// kestrane-batch: the workspace commands of the windows, run from the command line.
#include "version.h"

#include <CLI/CLI.hpp>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"kestrane-batch: runs Kestrane's spectrum and I-V commands without a display"};
    app.set_version_flag("--version", std::string("kestrane-batch ") + kestrane::VersionText());
    CLI11_PARSE(app, argc, argv);
    return 0;
}
