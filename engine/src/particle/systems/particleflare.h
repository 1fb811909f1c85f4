// CParticleFlare: the live form of a "flare" definition (particleflaredef.h):
// a lens flare. A point in the world that, while it is on screen, is drawn in
// the 640 x 480 virtual screen as a chain of sprites along the line from its
// screen point through the screen centre, one sprite per pass of its shader.
// Each pass's stage gives the sprite's place on that line and its size
// through its flare values (offset, half-width, half-height): offset 0 on the
// flare's point, 1 on the screen centre, 2 on the mirror point.
//
// When the point leaves the screen (or goes behind the camera) the flare
// fades and shrinks frame by frame instead of vanishing at once; when it
// comes back it is drawn at full intensity and size at once. Fades advance
// per drawn frame, not per unit of time. The flare has no particles and no
// simulation: Update only reports whether it was stopped.
//
// Frame placement (PlaceOnScreen) reads only the view record (camera.h) and
// the screen description, so it runs and is tested without GL; Render adds
// the drawing, inside the renderer's 2D mode so that the virtual-screen
// coordinates land on the window whatever the camera.
//
// A distance divisor that is not positive (it would divide by zero) turns
// distance scaling off, with a warning at creation. Main thread only.
#pragma once

#include "particle/particlesystem.h"
#include "particle/systems/particleflaredef.h"

#define PARTICLEFLARE_MIN_DISTANCE_FACTOR 0.0001f // distance / divisor at or below 0 counts as this: scale 10000

// Where a flare sits on the screen this frame, and how it is drawn.
struct FlareFrame {
    float screen[2];  // the flare's point in the virtual screen, x right, y down
    float depth;      // 0 near .. 1 far when on screen
    bool onScreen;    // inside the virtual screen and the depth range
    float axis[3];    // unit direction from the point to the screen centre (left as is when shorter than 0.001)
    float length;     // distance from the point to the screen centre, virtual pixels
    float origin[2];  // where the chain starts: the point, or the centre with screencentric
    float alpha;      // colour of every sprite (alpha, alpha, alpha, alpha), 0..1
    float scale;      // sprite size factor: distance scaling times the size factor
    float size[2];    // the virtual screen: window size over the screen scale pair (640 x 480)
};

// One sprite of the chain.
struct FlareSprite {
    float centre[2]; // virtual-screen units
    float half[2];   // half-width, half-height
};

class CParticleFlare : public CParticleSystem {
public:
    // Copies definition's settings; the flare never reads it again.
    CParticleFlare(const CParticleFlareDef& definition, const float position[3]);

    // The type table's factory: a new flare (it has no clock to start); null
    // (with an assertion) for a definition of another type.
    static CParticleSystem* CreateInstance(const CParticleSystemDef* definition, const float position[3],
                                           float startTime);

    // True while not stopped.
    bool Update(long long timeMs) override;
    void SetPosition(const float position[3]) override;
    // Stops the flare whatever stop says: the manager drops it at its next update.
    void Stop(bool stop) override;
    // Draws the chain when the flare has a shader, the renderer is
    // initialised and the flare is visible; needs a current GL context.
    void Render() override;
    bool IsEndless() const override { return true; }
    const float* GetPosition() const override { return m_position; }

    // One drawn frame without GL: projects the point with the view record's
    // clip matrix, advances the fade and shrinking, and fills the frame.
    // Returns false when nothing is drawn this frame (faded out off screen).
    bool PlaceOnScreen();
    // The sprite of a stage with these flare values (offset, half-width,
    // half-height) in the frame last placed.
    FlareSprite GetSprite(const float flare[3]) const;

    // --- Inspection (tests, the editor's status) --------------------------
    const ParticleFlareSettings& GetSettings() const { return m_settings; }
    const FlareFrame& GetFrame() const { return m_frame; }
    float GetIntensity() const { return m_intensity; }
    float GetSizeFactor() const { return m_sizeFactor; }

private:
    ParticleFlareSettings m_settings; // the definition's values, divisor made safe
    float m_position[3];              // world units
    float m_intensity = 0.0f;         // 0..1: 1 on screen, fading off screen
    float m_sizeFactor = 1.0f;        // 0..1: 1 on screen, shrinking off screen
    FlareFrame m_frame = {};          // the last placed frame
};
