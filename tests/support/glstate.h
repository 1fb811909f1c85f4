// The render state of a fresh test context: the state manager reset, the
// basic capabilities this driver has (multitexture with its unit count, cube
// maps; vertex buffer objects when asked for), one record created, selected
// and put into the engine's default state. Tests that need more switch the
// extra capabilities on themselves before drawing.
#pragma once

void TestResetRenderState(bool vertexBufferObjects = false);

// A viewport of size x size pixels looking down -z at the origin through an
// orthographic projection of one unit a pixel, z from -100 to 100, with an
// identity model-view matrix.
void TestCentredView(int size);
