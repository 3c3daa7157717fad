#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The colour the colour picker edits: hue (0..360 degrees), saturation and
// value (0..1) of an opaque colour, plus an opacity (0..1). Hue, saturation
// and value are kept as the user set them, so a grey keeps its hue and the
// hue slider does not jump.
//
// It also holds the hex entry's text and applies the entry's rules: a typed
// text that parses becomes the colour (six digits mean opaque); a partial text
// stays as typed until it is submitted, which restores the current colour.
class LumoraColorDraft {
public:
    explicit LumoraColorDraft(const QColor &initial);

    static const QList<QColor> &presets();

    double hue() const { return _hue; }
    double saturation() const { return _saturation; }
    double value() const { return _value; }
    double alpha() const { return _alpha; }

    // The current colour, with the opacity.
    QColor color() const;
    // The current colour without opacity.
    QColor opaqueColor() const;

    void setHue(double hue);
    void setSaturation(double saturation);
    void setValue(double value);
    void setAlpha(double alpha);
    // Takes the preset's hue, saturation and value; the opacity stays.
    void choosePreset(const QColor &preset);
    // Whether the preset's red, green and blue are the current colour's.
    bool isPresetSelected(const QColor &preset) const;

    // The hex entry's text (eight digits, or what the user is typing).
    const QString &hexText() const { return _hexText; }
    // The user changed the entry's text.
    void hexEdited(const QString &text);
    // The user pressed Enter in the entry.
    void hexSubmitted(const QString &text);

    // An opaque colour as hue (degrees), saturation and value.
    struct Hsv {
        double hue = 0;
        double saturation = 0;
        double value = 0;
    };
    static Hsv toHsv(const QColor &color);
    static QColor fromHsv(double hue, double saturation, double value, double alpha = 1);

private:
    void setOpaque(const QColor &color);
    void updateFromHex(const QString &text, bool restoreInvalid);
    void syncHexText();

    double _hue = 0;
    double _saturation = 0;
    double _value = 0;
    double _alpha = 1;
    QString _hexText;
};
