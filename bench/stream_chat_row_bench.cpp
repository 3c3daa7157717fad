// What one chat row of a plain message costs at the chat column's width
// (420 px, the timeline's usual width): building the row, measuring and
// placing it (height for the width, the layout pass) and its first paint,
// and the same for the message's text alone. The messages are the plain
// one-style kind most of a busy chat is: Latin, Cyrillic and Japanese
// words, a long word that breaks, emoji. Times are per row; at 200
// messages a second every new row pays build, measure and first paint.
// Compare figures of optimised builds (build-release): the Test build's
// are higher.
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_message_body.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_view_context.h"
#include "support/fake_stream_workspace_facade.h"
#include "support/virtual_clock.h"
#include "stream_view_bench.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int rowWidth = 420;

const QStringList &plainTexts()
{
    static const QStringList texts{
        QStringLiteral("gg"),
        QStringLiteral("that was a clean play, how did you even see him coming around the corner"),
        QStringLiteral("Привет всем! Сегодня до утра? Я только пришёл, что пропустил?"),
        QStringLiteral("こんにちは！今日の配信も楽しみにしていました。がんばってください"),
        QStringLiteral("LETSGOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOO"),
        QStringLiteral("hahaha 😂😂😂 no way 🔥🔥 that's insane 👍🏽"),
        QStringLiteral("can you play the song from yesterday again? it was stuck in my head all day long"),
        QStringLiteral("lol"),
    };
    return texts;
}

UnifiedEvent plainMessage(qint64 sequence)
{
    const QStringList &texts = plainTexts();
    const QString &text = texts[static_cast<int>(sequence % texts.size())];
    const PlatformUser user(StreamPlatform::twitch, QStringLiteral("u%1").arg(sequence % 500),
                            QStringLiteral("viewer%1").arg(sequence % 500));
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, UnifiedEventType::chatMessage,
                        StreamPlatform::twitch, std::nullopt, std::nullopt, QStringLiteral("session-1"),
                        UtcTime::fromMicros(sequence), UtcTime::fromMicros(sequence), sequence, user,
                        std::make_shared<ChatMessagePayload>(text), EventPolicyDecision{});
}

struct Bench : StreamViewBench {
    std::vector<UnifiedEvent> events;
    QImage canvas{rowWidth, 400, QImage::Format_ARGB32_Premultiplied};

    Bench()
    {
        loadLumoraFonts();
        for (qint64 i = 0; i < plainTexts().size(); ++i)
            events.push_back(plainMessage(i));
    }

    const UnifiedEvent &event(qint64 i) const { return events[static_cast<std::size_t>(i) % events.size()]; }

    std::unique_ptr<StreamChatMessageItem> row(qint64 i)
    {
        const UnifiedEvent &e = event(i);
        return std::make_unique<StreamChatMessageItem>(context, e, facade.resolveUser(e.user()), false);
    }

    // As the list places a row: its height for the width, then its layout.
    static void place(QWidget &widget, int width)
    {
        widget.setGeometry(0, 0, width, widget.heightForWidth(width));
        if (widget.layout())
            widget.layout()->activate();
    }

    void paint(QWidget &widget)
    {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

// The whole row: built, measured and placed, painted once, gone.
void chatRowWhole(benchmark::State &state)
{
    Bench &b = bench();
    qint64 i = 0;
    for (auto _ : state) {
        auto row = b.row(i++);
        Bench::place(*row, rowWidth);
        b.paint(*row);
        row.reset();
    }
}
BENCHMARK(chatRowWhole)->Unit(benchmark::kMicrosecond);

void chatRowBuild(benchmark::State &state)
{
    Bench &b = bench();
    qint64 i = 0;
    for (auto _ : state) {
        auto row = b.row(i++);
        state.PauseTiming();
        row.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(chatRowBuild)->Unit(benchmark::kMicrosecond);

void chatRowMeasure(benchmark::State &state)
{
    Bench &b = bench();
    qint64 i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto row = b.row(i++);
        state.ResumeTiming();
        Bench::place(*row, rowWidth);
        state.PauseTiming();
        row.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(chatRowMeasure)->Unit(benchmark::kMicrosecond);

void chatRowFirstPaint(benchmark::State &state)
{
    Bench &b = bench();
    qint64 i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto row = b.row(i++);
        Bench::place(*row, rowWidth);
        state.ResumeTiming();
        b.paint(*row);
        state.PauseTiming();
        row.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(chatRowFirstPaint)->Unit(benchmark::kMicrosecond);

// A row on screen painted again (the list moves it every frame).
void chatRowRepaint(benchmark::State &state)
{
    Bench &b = bench();
    std::vector<std::unique_ptr<StreamChatMessageItem>> rows;
    for (qint64 i = 0; i < static_cast<qint64>(b.events.size()); ++i) {
        rows.push_back(b.row(i));
        Bench::place(*rows.back(), rowWidth);
        b.paint(*rows.back());
    }
    std::size_t i = 0;
    for (auto _ : state)
        b.paint(*rows[i++ % rows.size()]);
}
BENCHMARK(chatRowRepaint)->Unit(benchmark::kMicrosecond);

// The text of a row on screen painted again, drawn without a document
// (argument 0) and from its document (1).
void chatTextRepaint(benchmark::State &state)
{
    Bench &b = bench();
    constexpr int textWidth = rowWidth - 2 * 16 - 20 - 8 - 40 - 8;
    const QFont font = b.scope.font(b.scope.textTheme().bodyMedium.withWeight(400));
    std::vector<std::unique_ptr<StreamSelectableText>> texts;
    for (const QString &content : plainTexts()) {
        auto text = std::make_unique<StreamSelectableText>();
        text->setFont(font);
        text->setPlainText(content, QColor(Qt::white));
        if (state.range(0) == 1)
            text->document();
        Bench::place(*text, textWidth);
        b.paint(*text);
        texts.push_back(std::move(text));
    }
    std::size_t i = 0;
    for (auto _ : state)
        b.paint(*texts[i++ % texts.size()]);
}
BENCHMARK(chatTextRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The message's text alone (the body): built, measured at the text
// column's width and painted once.
void chatBodyWhole(benchmark::State &state)
{
    Bench &b = bench();
    // The row's width less its margins, logo and avatar.
    constexpr int textWidth = rowWidth - 2 * 16 - 20 - 8 - 40 - 8;
    qint64 i = 0;
    for (auto _ : state) {
        auto body = std::make_unique<StreamMessageBody>(b.context, b.event(i++), MessageModerationDisposition::visible,
                                                        false, nullptr);
        Bench::place(*body, textWidth);
        b.paint(*body);
        body.reset();
    }
}
BENCHMARK(chatBodyWhole)->Unit(benchmark::kMicrosecond);

// The same for one kind of message at a time (the argument picks it):
// emoji cost far more than letters, the colour font's glyphs are decoded
// to measure them.
void chatBodyOfKind(benchmark::State &state)
{
    Bench &b = bench();
    constexpr int textWidth = rowWidth - 2 * 16 - 20 - 8 - 40 - 8;
    const qint64 kind = state.range(0);
    state.SetLabel(plainTexts()[static_cast<int>(kind)].left(16).toStdString());
    for (auto _ : state) {
        auto body = std::make_unique<StreamMessageBody>(b.context, b.event(kind), MessageModerationDisposition::visible,
                                                        false, nullptr);
        Bench::place(*body, textWidth);
        b.paint(*body);
        body.reset();
    }
}
BENCHMARK(chatBodyOfKind)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
