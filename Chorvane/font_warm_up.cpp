/*
 * Starts fontconfig's initialisation on a thread and joins it on destruction.
 */
#include "font_warm_up.h"

#include <fontconfig/fontconfig.h>

FontWarmUp::FontWarmUp() : reader_([] { (void)FcInit(); }) {}

FontWarmUp::~FontWarmUp()
{
    if (reader_.joinable()) reader_.join();
}
