#include "app/core/app.h"

namespace korvale {

void App::saveOptions()
{
    std::string failure;
    if (!Options::save(saveRoot, options, failure)) {
        showNotice("Options could not be saved: " + failure);
    }
}

}  // namespace korvale
