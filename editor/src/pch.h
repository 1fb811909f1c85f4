// The editor's precompiled header: the toolkit headers every editor file uses.
// GLEW must come before any toolkit GL header, which would pull in <GL/gl.h>.
#pragma once

#include <GL/glew.h>

#include <wx/wx.h>
#include <wx/artprov.h>
#include <wx/aui/aui.h>
#include <wx/clipbrd.h>
#include <wx/glcanvas.h>
#include <wx/imaglist.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>
