#pragma once

// On Windows the file system itself finds names without regard to case:
// resolveIgnoringCase (path_names.h) asks it for each name's spelling on
// disk. Nothing more is needed here.
#include "path_names.h"
