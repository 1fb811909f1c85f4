/*
 * Draws a lens flare. A world point is projected through the view record's clip matrix into the
 * virtual screen, and one textured quad per shader pass is placed along the line from that point
 * to the screen centre. Render calls PlaceOnScreen, which fills m_frame with the screen point,
 * axis, length, alpha and scale and updates m_intensity and m_sizeFactor. GetSprite then reads
 * m_frame for each pass, so PlaceOnScreen must run first in the same frame. Intensity and size
 * factor carry over between frames, which lets a flare fade and shrink while it is off screen.
 * Update only reports whether Stop has been called.
 */
#include "particle/systems/particleflare.h"

#include <cmath>

#include "core/assert.h"
#include "core/console.h"
#include "math/mathlib.h"
#include "particle/particlevector.h"
#include "renderer/camera.h"
#include "gl/glfunctions.h"
#include "renderer/render2d.h"
#include "renderer/screeninfo.h"
#include "shader/shader.h"
#include "shader/shaderstage.h"

namespace {

const float FLARE_SQRT2 = 1.41421356f;
const float FLARE_MIN_CLIP_W = 1e-6f; // a clip w this close to 0 is on the eye plane: no screen point

} // namespace

CParticleFlare::CParticleFlare(const CParticleFlareDef& definition, const float position[3])
    : CParticleSystem(definition, position), m_position{position[0], position[1], position[2]}
{
    m_settings = definition.m_settings;
    ParticleFlareSettings& s = m_settings;
    // For example, distance scaling with a divisor of 0, -3 or NaN prints the warning and turns
    // scaling off, so PlaceOnScreen never divides by that divisor.
    if (s.m_distanceScale && !(std::isfinite(s.m_distanceDivisor) && s.m_distanceDivisor > 0.0f)) {
        Console().PrintWarning("Flare distance divisor %g is not positive, distance scaling is off.\n",
                               static_cast<double>(s.m_distanceDivisor));
        s.m_distanceScale = false;
    }
    AcquireShader(s.m_shader.c_str());
}

CParticleSystem* CParticleFlare::CreateInstance(const CParticleSystemDef* definition, const float position[3],
                                                float /*startTime*/)
{
    // A definition of any other type fails the cast and is handled by ASSERT_RETURN with nullptr
    // as its value. The start time is not used.
    const CParticleFlareDef* flare = dynamic_cast<const CParticleFlareDef*>(definition);
    ASSERT_RETURN(flare!=0, nullptr);
    flare->NoteSpawn(position);
    return new CParticleFlare(*flare, position);
}

bool CParticleFlare::Update(long long /*timeMs*/)
{
    // The time is not read; the flare keeps no clock.
    return !m_stopped;
}

void CParticleFlare::SetPosition(const float position[3])
{
    for (int i = 0; i < 3; ++i)
        m_position[i] = position[i];
}

void CParticleFlare::Stop(bool /*stop*/)
{
    // Either argument stops the flare, and nothing here clears m_stopped again.
    m_stopped = true;
}

bool CParticleFlare::PlaceOnScreen()
{
    const ParticleFlareSettings& s = m_settings;
    FlareFrame& frame = m_frame;
    const ScreenInfo& screen = GetScreenInfo();
    // Width and height are in virtual-screen units: window pixels divided by the scale pair, for
    // example 1280 / 2 = 640. A scale of 0 or less falls back to the virtual constants.
    const float width = screen.scaleX > 0.0f ? static_cast<float>(screen.width) / screen.scaleX
                                             : static_cast<float>(SCREENINFO_VIRTUAL_WIDTH);
    const float height = screen.scaleY > 0.0f ? static_cast<float>(screen.height) / screen.scaleY
                                              : static_cast<float>(SCREENINFO_VIRTUAL_HEIGHT);
    frame.size[0] = width;
    frame.size[1] = height;

    const ViewRecord& view = View_Get();
    const float point[4] = {m_position[0], m_position[1], m_position[2], 1.0f};
    float clip[4];
    Matrix_TransformVector4(clip, view.clip, point);
    frame.onScreen = false;
    if (std::fabs(clip[3]) >= FLARE_MIN_CLIP_W) {
        const float x = clip[0] / clip[3], y = clip[1] / clip[3], z = clip[2] / clip[3];
        // Example on 640 x 480: x = 0, y = 0 maps to (320, 240), and y = 1 maps to screen y 0,
        // because screen y grows downwards.
        frame.screen[0] = (x + 1.0f) * 0.5f * width;
        frame.screen[1] = height - (y + 1.0f) * 0.5f * height;
        frame.depth = (z + 1.0f) * 0.5f;
        // Behind the camera (w < 0) a perspective projection puts the depth
        // beyond 1 anyway; testing w as well keeps that true for any projection.
        frame.onScreen = clip[3] > 0.0f && frame.screen[0] >= 0.0f && frame.screen[0] <= width &&
                         frame.screen[1] >= 0.0f && frame.screen[1] <= height && frame.depth >= 0.0f &&
                         frame.depth <= 1.0f;
    } // on the eye plane the point has no screen place: the last one is kept

    if (frame.onScreen) {
        m_intensity = 1.0f;
        m_sizeFactor = 1.0f;
    } else {
        // With fade_out, each off-screen frame adds the rate until intensity reaches 0, and the
        // frame after that returns false, so Render draws nothing. Without fade_out, intensity
        // drops to 0 at once, but the quads are still drawn at alpha 0.
        if (s.m_fadeOut) {
            if (m_intensity <= 0.0f) {
                m_intensity = 0.0f;
                return false;
            }
            m_intensity += s.m_fadeOutRate;
        } else {
            m_intensity = 0.0f;
        }
        if (s.m_sizeOut)
            m_sizeFactor += s.m_sizeOutRate;
        if (m_intensity < 0.0f)
            m_intensity = 0.0f;
        if (m_sizeFactor < 0.0f)
            m_sizeFactor = 0.0f;
    }

    // The axis runs from the flare's screen point towards the screen centre, and its length is
    // their distance.
    frame.axis[0] = width * 0.5f - frame.screen[0];
    frame.axis[1] = height * 0.5f - frame.screen[1];
    frame.axis[2] = 0.0f;
    frame.length = ParticleVector_Normalize(frame.axis);

    float alpha = m_intensity;
    if (s.m_screenEdgeFade)
        alpha *= 1.0f - FLARE_SQRT2 * frame.length / height;
    // GL clamps colours at 0 anyway; the frame states what is drawn.
    frame.alpha = alpha > 0.0f ? alpha : 0.0f;

    if (s.m_screenCentric) {
        frame.origin[0] = width * 0.5f;
        frame.origin[1] = height * 0.5f;
    } else {
        frame.origin[0] = frame.screen[0];
        frame.origin[1] = frame.screen[1];
    }

    float scale = 1.0f;
    if (s.m_distanceScale) { // the divisor is > 0 here (made safe at creation)
        float offset[3];
        for (int i = 0; i < 3; ++i)
            offset[i] = m_position[i] - view.eye[i];
        // Example: a flare 600 units from the eye, with offset 100 and divisor 250, gives n = 2
        // and scale 0.5. Nearer than the offset, n is 0 or less (or NaN) and takes
        // PARTICLEFLARE_MIN_DISTANCE_FACTOR, so 1/n stays finite.
        float n = (Vec3_Length(offset) - s.m_distanceOffset) / s.m_distanceDivisor;
        if (!(n > 0.0f))
            n = PARTICLEFLARE_MIN_DISTANCE_FACTOR;
        scale = 1.0f / n;
    }
    if (s.m_sizeOut)
        scale *= m_sizeFactor;
    frame.scale = scale;
    return true;
}

FlareSprite CParticleFlare::GetSprite(const float flare[3]) const
{
    FlareSprite sprite;
    // flare[0] is a fraction of the axis length: 0 at the origin, and 1 a full length along it,
    // which is the screen centre when the origin is the flare point. flare[1] and flare[2] are
    // half sizes scaled by m_frame.scale.
    const float along = flare[0] * m_frame.length;
    for (int i = 0; i < 2; ++i)
        sprite.centre[i] = m_frame.origin[i] + m_frame.axis[i] * along;
    sprite.half[0] = flare[1] * m_frame.scale;
    sprite.half[1] = flare[2] * m_frame.scale;
    return sprite;
}

void CParticleFlare::Render()
{
    CRender2D* renderer = Render2D(); // null while no renderer is initialised
    // When a return happens here, PlaceOnScreen is not called, so intensity and size factor do not
    // advance while the flare is hidden.
    if (!m_shader || !renderer || !m_visible)
        return;
    if (!PlaceOnScreen())
        return;

    // The renderer's 2D mode gives window pixels with y downwards; the scale
    // pair turns the virtual screen into them.
    const ScreenInfo& screen = GetScreenInfo();
    const GLFunctions& gl = GL();
    renderer->Begin2D();
    gl.PushMatrix();
    // Z is scaled by 0, which flattens all drawing onto the 2D plane.
    gl.Scalef(screen.scaleX, screen.scaleY, 0.0f);
    const float alpha = m_frame.alpha;
    m_shader->Begin();
    while (m_shader->NextPass()) {
        ShaderStage* stage = m_shader->CurrentPass();
        stage->Apply();
        const FlareSprite sprite = GetSprite(stage->m_flare);
        const float left = sprite.centre[0] - sprite.half[0], right = sprite.centre[0] + sprite.half[0];
        const float top = sprite.centre[1] - sprite.half[1], bottom = sprite.centre[1] + sprite.half[1];
        // All four channels carry the alpha, so colour fades together with opacity.
        gl.Color4f(alpha, alpha, alpha, alpha);
        gl.Begin(GL_TRIANGLE_STRIP);
        // The strip order top-left, bottom-left, top-right, bottom-right makes two triangles, with
        // texture v equal to 1 along the top edge.
        gl.TexCoord2f(0.0f, 1.0f);
        gl.Vertex2f(left, top);
        gl.TexCoord2f(0.0f, 0.0f);
        gl.Vertex2f(left, bottom);
        gl.TexCoord2f(1.0f, 1.0f);
        gl.Vertex2f(right, top);
        gl.TexCoord2f(1.0f, 0.0f);
        gl.Vertex2f(right, bottom);
        gl.End();
        m_shader->AdvancePass();
    }
    gl.PopMatrix();
    renderer->End2D();
    // Colour is reset to white so later drawing does not inherit the flare's alpha.
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
}
