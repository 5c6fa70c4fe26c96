// The family choice: which generator builds a device's program image. It
// sits above both generators, so neither includes the other. compileDevice
// (declared with the image in model/qvhwprog.h): the PIC18 family's types
// build its image (type 19 only for format 0 and above 15); the others build
// the 9-byte record image, format 0 and 15 as format 14.
#pragma once

#include "model/qvhwprog.h"
