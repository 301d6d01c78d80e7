/* The desktop links Debian's libstb for the font rasteriser and the PNG writer; the browser
   build compiles them in here. */
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
