// The editor's image list: 16 x 16 pictures with a mask, all drawn in code
// here (no picture files to ship). Indices are fixed: toolbars, the Shaders
// tree and the window icon address pictures by them.
#pragma once

class wxImageList;

enum EEditorImage {
    IMAGE_SHADER = 0,          // shader items of the Shaders tree
    IMAGE_SHADER_ALT = 1,      // the same picture as IMAGE_SHADER
    IMAGE_PAGE_LARGE = 2,      // drawn at 32 x 32, reduced
    IMAGE_FOLDER = 3,          // small blue page: root and folder items
    IMAGE_ADD = 4,             // green plus
    IMAGE_REMOVE = 5,          // red cross
    IMAGE_CLUSTER = 6,
    IMAGE_PRISM = 7,
    IMAGE_LETTERS = 8,
    IMAGE_DOTTED_ARROWS = 9,
    IMAGE_RELOAD = 10,         // yellow circular arrows
    IMAGE_MOVE_CIRCLE = 11,    // dark blue ring
    IMAGE_MOVE_LINE = 12,      // dark blue double arrow
    IMAGE_MOVE_NONE = 13,      // dark blue blob
    IMAGE_EMIT = 14,           // pink burst
    IMAGE_SPLINE_LINEAR = 15,
    IMAGE_SPLINE_SMOOTH = 16,
    IMAGE_BG_NONE = 17,        // grey square
    IMAGE_BG_GRADIENT = 18,    // red-to-blue gradient
    IMAGE_BG_CHECKERED = 19,   // blue and orange checker
    IMAGE_RESET_VIEW = 20,     // camera
    IMAGE_EMBLEM = 21,         // window icon; drawn at 32 x 32, reduced
    IMAGE_GRID = 22,
    IMAGE_SUBDIVIDE_2 = 23,
    IMAGE_SUBDIVIDE_4 = 24,
    IMAGE_SUBDIVIDE_8 = 25,
    IMAGE_SUBDIVIDE_16 = 26,
    IMAGE_SNAP = 27,
    IMAGE_LEGEND = 28,
    IMAGE_MOVE_NODES = 29,
    IMAGE_ADD_NODES = 30,
    IMAGE_DELETE_NODES = 31,
    EDITOR_NUM_IMAGES
};

#define EDITOR_IMAGE_SIZE 16 // pixels of every picture in the list

// A new list of EDITOR_NUM_IMAGES pictures, owned by the caller.
wxImageList* EditorImages_Create();
