// rendering.hpp: the level view: world and hazard layers, the fisheye lens,
// the composition into the window, and the heads-up texts.
#pragma once

#include "gameplay.hpp"
#include "state.hpp"

constexpr int VIRTUAL_WIDTH = 1920;
constexpr int VIRTUAL_HEIGHT = 1080;

// The level view's optics. Both drawn layers are seen through the camera at
// this zoom (world units to layer pixels), then through the fisheye lens of
// this aperture: the lens shader (assets/fisheye.fs) writes it as its
// `aperture`, and a test holds the two equal. The level checks (check.cpp)
// and the lens check (tests/lens/) compute the view from these.
constexpr float CAMERA_ZOOM = 0.5f;
constexpr float LENS_APERTURE_DEGREES = 290.0f;

// How far from a layer's centre the lens may take its samples, as a fraction
// of the layer's width and of its height. By the lens formula the farthest
// sample, at the picture's corners, lies 0.212953 out; the rest is margin for
// the driver's arithmetic (the lens check holds every sample within it).
constexpr float LENS_REACH = 0.25f;

// The world rectangle the level view can show this frame: the camera's view
// of the part of the layers the lens samples, with a margin for the drawing's
// own arithmetic. A shape wholly outside it fills no pixel that is ever seen,
// so the layers leave it out. `everything` when no bound can be given (a
// focus that is no number).
struct ViewBound {
    double left = 0, top = 0, right = 0, bottom = 0; // world units
    bool everything = true;
};
ViewBound view_bound(Vector2 focus);
bool rectangle_in_view(const ViewBound &view, Rectangle rec);
bool spike_in_view(const ViewBound &view, const Spike &spike);

// The embedded fragment shader of the lens.
const char *fisheye_shader_source();

// The five 1920 x 1080 render targets of the level view and the rectangles
// they are drawn from.
void load_layers(Game &game);

// The camera of both drawn layers: the focus at the target's centre, at CAMERA_ZOOM.
Camera2D world_camera(const Game &game);

// The five off-screen passes, every frame, every screen.
void render_layers(Game &game);

// Colliders, figure, aim dot and heads-up texts into world_rt.
void draw_world_layer(Game &game);

// Spikes and lava into hazard_rt.
void draw_hazard_layer(Game &game);

// Draws `source` through the lens into `destination`.
void apply_fisheye(Game &game, TargetHandle source, TargetHandle destination);

// Clears background_rt to this frame's background colour.
void fill_background(Game &game);

// The background colour: final level, dead, or alive.
Color background_colour(const Game &game);

// The PLAYING screen: the three layers letterboxed into the window.
void compose_level_view(Game &game);

// The death notice or, on a finished run, the verdict: judged, drawn, then settled.
void draw_hud(Game &game);

// The verdict's three texts at the camera focus: "ZANTU!" or "BRENK!", the time, the pass time.
void draw_verdict(const Game &game, const Verdict &verdict);

// The window rectangle the 1920 x 1080 view is drawn into: centred, 16:9, scaled by view_scale.
Rectangle view_destination(int window_width, int window_height, float view_scale);
