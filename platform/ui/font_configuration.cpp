/*
 * Initialises fontconfig's process-wide default configuration with a single library call.
 */
#include "platform/ui/font_configuration.h"

#include <fontconfig/fontconfig.h>

namespace ui {

void loadFontConfiguration() { FcInit(); }

}  // namespace ui
