// A GL function table for unit tests: every call is logged as text with its
// arguments ("glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"), so tests
// compare call sequences without a display.
//
// Besides logging it plays the small part of a driver the renderer modules
// rely on: Gen* (buffers, framebuffers, renderbuffers, textures) hands out
// names from 1 up, buffer objects keep storage of the size BufferData gave
// them (BufferSubData outside it is counted as an out-of-range write and not
// performed), MapBuffer returns that storage, and CheckFramebufferStatus
// answers framebufferStatus. Queries (GetFloatv, GetIntegerv) write zeros and
// GetString answers an empty string: the recorder keeps no state to answer
// from. glClear's mask is logged by bit names ("GL_COLOR_BUFFER_BIT | ...").
// GLSL objects get names from the same counter; their queries answer as a
// driver without a compiler would: status 0, empty logs, no active inputs,
// locations -1.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gl/glfunctions.h"

class CGLRecorder {
public:
    CGLRecorder();  // installs itself as the GL table
    ~CGLRecorder(); // restores the previous table

    const std::vector<std::string>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // Number of logged calls that begin with prefix (for example "glBindBuffer(").
    int Count(const std::string& prefix) const;

    // Storage of a buffer object, empty when it has none.
    std::vector<unsigned char>& Storage(GLuint buffer) { return m_storage[buffer]; }
    bool BufferExists(GLuint buffer) const { return m_storage.count(buffer) != 0; }
    int outOfRangeWrites = 0;
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE_EXT;

    // Text of an enum as logged: its GL name when known, else hexadecimal.
    static std::string EnumName(GLenum value);
    // Text of a pointer argument as logged (its address in decimal).
    static std::string PointerText(const void* pointer);

    // Used by the table's functions.
    static CGLRecorder* Active() { return s_active; }
    void Log(const std::string& call) { m_calls.push_back(call); }
    GLuint NextName() { return ++m_lastName; }
    GLuint boundArrayBuffer = 0;
    std::map<GLuint, std::vector<unsigned char>> m_storage;

private:
    static CGLRecorder* s_active;
    const GLFunctions* m_previous;
    std::vector<std::string> m_calls;
    GLuint m_lastName = 0;
};
