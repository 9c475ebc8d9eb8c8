// The small toolkit the screens are built from: labels that keep inside their width (long names are
// cut with an ellipsis), buttons with a caption, level bars, the request gate that lets a button send
// one request per answer, and the scroll list (wheel and drag) that shows only whole rows.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/component.h"
#include "host/object.h"
#include "host/scroll.h"

namespace screens {

// ---- Text ----

// Valid UTF-8 without control characters: a malformed sequence becomes U+FFFD, controls (line
// breaks included) become spaces, so any text the server sends draws on one line.
std::string CleanText(std::string_view text);
// Code points of valid UTF-8 (the cleaned text).
std::size_t Utf8Length(std::string_view text);
std::string Trim(std::string_view text);
// Estimated drawn width of a line at a font size (the back end's sans font; wide scripts count a
// full em). Conservative: a text it says fits does fit.
float TextWidth(std::string_view text, float fontSize);
// The cleaned text, cut at a character boundary and ended with "..." when wider than maxWidth
// (maxWidth <= 0: no limit).
std::string Ellipsize(std::string_view text, float fontSize, float maxWidth);

// A label's width limit, kept with the label so every later SetText honours it.
class FitLabel : public host::Component {
 public:
  explicit FitLabel(float maxWidth) : MaxWidth(maxWidth) {}
  float MaxWidth = 0;
};

namespace colors {
inline constexpr host::Color White{1, 1, 1, 1};
inline constexpr host::Color Gold{1, 0.84f, 0.35f, 1};
inline constexpr host::Color Muted{0.72f, 0.78f, 0.86f, 1};
inline constexpr host::Color Green{0.45f, 0.9f, 0.5f, 1};
inline constexpr host::Color Red{1, 0.45f, 0.4f, 1};
inline constexpr host::Color Dark{0.08f, 0.1f, 0.14f, 1};
}  // namespace colors

host::Object& MakeLabel(host::Object& parent, const std::string& name, std::string_view text, host::Vec2 pos,
                        float fontSize, host::Color tint = colors::White, host::Align align = host::Align::Center,
                        float maxWidth = 0);
// Sets a label's text, cleaned and cut to its FitLabel width. A null object does nothing.
void SetText(host::Object* label, std::string_view text);
std::string GetText(const host::Object* label);

// A plain picture (a panel, an icon, a backdrop).
host::Object& MakePicture(host::Object& parent, const std::string& name, const std::string& resource, host::Vec2 pos,
                          host::Vec2 size, host::Color tint = colors::White);
// A button: a picture with a caption (empty: none) that runs onClick.
host::Object& MakeButton(host::Object& parent, const std::string& name, std::string_view caption, host::Vec2 pos,
                         host::Vec2 size, const std::string& picture, std::function<void()> onClick,
                         float fontSize = 26);
// A rounded panel with an optional heading.
host::Object& MakePanel(host::Object& parent, const std::string& name, host::Vec2 pos, host::Vec2 size,
                        host::Color tint = {1, 1, 1, 1});

void SetShown(host::Object* object, bool shown);
bool IsShown(const host::Object* object);

// The button and back sounds of the screens.
void PlayButton();
void PlayBack();

// A horizontal level bar: a back, a fill whose length is level / total x 118 + 20 and an optional
// "level/total" label.
host::Object& MakeLevelBar(host::Object& parent, const std::string& name, host::Vec2 pos, host::Color fill);
void ShowLevel(host::Object* bar, int level, int total, bool showText);
// The fill length ShowLevel gives (for checks).
float LevelBarLength(const host::Object* bar);

// ---- One request per answer ----

// Holds a request button between its press and the answer. Open() is true and closes the gate
// when the press may send; Release() (the answer arrived, or the popup was rebuilt) opens it again,
// and so does the time-out, the same 10 seconds after which the waiting popup gives up.
class RequestGate {
 public:
  bool Open();
  void Release() { until_ = 0; }
  bool Held() const;

 private:
  float until_ = 0;
};

// ---- Scroll list ----

// A vertical list in a viewport: rows are children of Content, placed from the top at RowPitch
// (or by the owner), and the list scrolls by whole rows with the wheel over it, by dragging its
// background, or with Scroll(). Only rows that lie wholly inside the viewport are shown, so a row
// never spills over the popup's edge. ContentHeight is the popup's own figure (rows x pitch + 5).
class ScrollList : public host::Component {
 public:
  host::Object* Content = nullptr;
  float ViewHeight = 400;   // viewport height, centred on the object
  float ViewWidth = 900;
  float RowPitch = 100;     // one wheel notch
  float ContentHeight = 0;
  float Offset = 0;         // how far the content is scrolled up, 0..MaxOffset
  int ShownRows = -1;       // rows from this index on stay hidden (fixed rows reused); -1: all

  void Awake() override;
  void Start() override;
  void Update(float frameTime) override;
  void OnPointerDown(const host::PointerEvent& e) override;
  void OnDrag(const host::PointerEvent& e) override;

  // Destroys every row (the rebuild's first step) and scrolls back to the top.
  void Clear();
  void SetContentHeight(float h);
  float MaxOffset() const;
  void Scroll(float rows);
  // Shows the rows that fit, hides the others (runs every frame; call it after a rebuild to have
  // the result at once).
  void Layout();

 private:
  float dragStartY_ = 0, dragStartOffset_ = 0;
};

// A list viewport with its content object, under parent at pos.
ScrollList& MakeScrollList(host::Object& parent, const std::string& name, host::Vec2 pos, host::Vec2 size,
                           float rowPitch);

}  // namespace screens
