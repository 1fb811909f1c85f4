// The text form of spline curves in settings records: "kind n t x y z ..."
// per curve, with 4n numbers. Installed into the text parser as the reader
// and writer of its spline data type as soon as splines are part of the
// program, so the parser in core never depends on math.
#pragma once

// Installs the spline reader and writer into the text parser (idempotent).
void SplineText_Register();
