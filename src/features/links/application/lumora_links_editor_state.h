#pragma once

#include "core/common/completion.h"
#include "core/common/enum_names.h"
#include "core/common/lifetime_guard.h"
#include "features/links/domain/lumora_links_draft.h"
#include "features/links/domain/lumora_links_platforms.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class LumoraLinksDraftStore;
class LumoraLinksPlatformSource;
class ScheduledTimer;

enum class LumoraLinksSection { profile, blocks, appearance, settings };

template <>
struct EnumNames<LumoraLinksSection> {
    static constexpr std::array<std::string_view, 4> names{"profile", "blocks", "appearance", "settings"};
};

// The texts and messages the editor state needs of its screen.
struct LumoraLinksEditorHooks {
    // The text of a "lumora_links." key in the current language.
    std::function<QString(const QString &key)> translate;
    std::function<void(const QString &text)> showError;
    std::function<void(const QString &text)> showNotice;
};

// The state of the links page editor of one account: it loads the draft,
// applies every edit as one change that marks the draft unsaved, saves 900 ms
// after the last change (or at once through save()) through a chain that
// runs one write at a time, writes a pending change when it is disposed or
// flushed, and keeps a write the disk refused: it is told once and tried
// again every saveRetryDelay (and with the next change) until it fits; it keeps one link block per linked platform in step with the
// account's platform links. Views read it and call its operations; it emits
// changed() after every change of what they show.
class LumoraLinksEditorState final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds saveDelay{900};
    // As the settings files retry (AsyncWriteQueue::settingsRetryInterval).
    static constexpr std::chrono::milliseconds saveRetryDelay{5000};

    // Makes the account's store on first use.
    using StoreFactory = std::function<std::shared_ptr<LumoraLinksDraftStore>()>;

    LumoraLinksEditorState(StoreFactory makeStore, Clock &clock, LumoraLinksPlatformSource *platforms,
                           LumoraLinksSettings settings, LumoraLinksEditorHooks hooks, QObject *parent = nullptr);
    ~LumoraLinksEditorState() override;

    // Subscribes to the platform links and starts loading the draft.
    void start();
    // The screen goes away: unsubscribes, cancels the timer and queues a
    // final write of unsaved changes (which finishes after this, changing no
    // state and showing nothing).
    void dispose();
    bool isDisposed() const { return _lifetime.isDisposed(); }
    // The program closes: writes unsaved changes now and completes when
    // every queued write has finished.
    QCoro::Task<void> flush();

    LumoraLinksDraftStore &store();
    const LumoraLinksSettings &settings() const { return _settings; }
    const LumoraLinksDraft &draft() const { return _draft; }
    LumoraLinksSection section() const { return _section; }
    const std::optional<QString> &expandedBlockId() const { return _expandedBlockId; }
    bool isLoading() const { return _loading; }
    bool isDirty() const { return _dirty; }
    bool isSaving() const { return _saving; }
    int revision() const { return _revision; }
    // The delayed save is waiting.
    bool hasPendingSave() const;
    QString translate(const QString &key) const;

    // Not changes of the draft.
    void setSection(LumoraLinksSection section);
    void setExpandedBlockId(std::optional<QString> blockId);
    // Closes the block's editor when it is open, else opens it.
    void toggleBlock(const QString &blockId);

    // The one way an edit reaches the draft.
    void change(const std::function<void(LumoraLinksDraft &)> &mutation);
    // A hand edit of the appearance: the change, then the theme is "custom".
    void customize(const std::function<void(LumoraLinksDraft &)> &mutation);
    void applyPreset(const LumoraLinksThemePreset &preset);
    // Writes the draft now (the Save button, the timer).
    void save();
    // Queues one write; completes when it has finished, whether it
    // succeeded or failed.
    QCoro::Task<void> enqueueSave(QString text, int revision);

    // Block list edits (connected-platform blocks cannot be duplicated or
    // removed).
    void addBlock(LumoraLinksBlockType type);
    void duplicateBlock(const QString &blockId);
    void removeBlock(const QString &blockId);
    // Positions as a drop reports them, both counted before the move.
    void moveBlock(int oldIndex, int newIndex);

    // Imports a picked image and hands its media id to `apply` as one
    // change; any failure shows the image error and changes nothing.
    QCoro::Task<void> importImage(QString pickedFile, std::function<void(LumoraLinksDraft &, const QString &)> apply);
    // The image error toast (the picker itself failed).
    void reportImageFailure();

    QList<LumoraLinksLinkedPlatform> linkedPlatforms() const;
    bool isLinked(const QString &platformId) const;
    std::optional<QString> matchingPlatform(const LumoraLinksBlock &block) const;
    void syncConnectedPlatforms();

signals:
    void changed();

private:
    QCoro::Task<void> load();
    void scheduleSave(std::chrono::milliseconds delay = saveDelay);
    QString newBlockId();
    void showError(const char *key) const;

    StoreFactory _makeStore;
    Clock &_clock;
    LumoraLinksPlatformSource *_platforms;
    LumoraLinksSettings _settings;
    LumoraLinksEditorHooks _hooks;
    std::shared_ptr<LumoraLinksDraftStore> _store;
    LumoraLinksDraft _draft;
    LumoraLinksSection _section = LumoraLinksSection::profile;
    std::optional<QString> _expandedBlockId;
    bool _loading = true;
    // The load failed and the streamer has not edited since: the platform
    // sync changes the shown draft but writes nothing, so the defaults never
    // replace the stored draft unless the streamer means it.
    bool _awaitingFirstEdit = false;
    bool _dirty = false;
    bool _saving = false;
    // The failure of the save that waits for room was told.
    bool _saveFailureTold = false;
    int _revision = 0;
    std::unique_ptr<ScheduledTimer> _saveTimer;
    Completion _saveChain;
    int _blockSeed = 0;
    bool _started = false;
    QMetaObject::Connection _platformConnection;
    LifetimeGuard _lifetime;
};
