// korvale_assetgen FOLDER: writes the generated client assets under FOLDER. Run by
// the build; the same bytes come out on every run and machine.

#include <cstdio>
#include <string>

#include "assets/generate/asset_writer.h"
#include "gfx/log.h"
#include "gfx/types.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvale_assetgen FOLDER\n");
        return 2;
    }
    SetTraceLogLevel(LOG_WARNING);
    std::string message;
    if (!korvale::assets::writeGeneratedAssets(argv[1], message)) {
        std::fprintf(stderr, "korvale_assetgen: %s\n", message.c_str());
        return 1;
    }
    return 0;
}
