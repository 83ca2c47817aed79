#include "bmp/BitmapFile.h"
