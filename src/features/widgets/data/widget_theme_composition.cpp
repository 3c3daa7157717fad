/*
 * Checks the component tree of a layout file and returns its composition part as JSON text.
 * fromLayout parses the file and picks the chat or the ranking rules from the widget kind and the
 * layout version. Those rules check the outer object first, then send the trees through one
 * CompositionWalk, which recurses over the nodes while it keeps the running count and the ids seen
 * so far. The first broken rule throws, so text is returned only after the whole tree has passed,
 * with its values as parsed.
 */
#include "features/widgets/data/widget_theme_composition.h"

#include "core/common/json.h"
#include "core/common/lumora_exception.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

// Roots are at depth 0, so nine levels fit, 0 to 8, and a node at depth 9 is refused.
constexpr int compositionMaxDepth = 8;
constexpr int compositionMaxNodes = 80;

// A type in this list makes a node a group, which must have children. In chat only "group" itself
// may carry a layout key; the other four are refused one.
const QStringList compositionGroupTypes{QStringLiteral("group"), QStringLiteral("row"), QStringLiteral("column"),
                                        QStringLiteral("grid"), QStringLiteral("stack")};

const QStringList chatComponents{
    QStringLiteral("avatar"),    QStringLiteral("username"),    QStringLiteral("platform"),  QStringLiteral("badges"),
    QStringLiteral("role"),      QStringLiteral("message"),     QStringLiteral("timestamp"), QStringLiteral("eventLabel"),
    QStringLiteral("eventDetail"), QStringLiteral("giftImage"), QStringLiteral("giftCount"), QStringLiteral("spacer"),
    QStringLiteral("label"),     QStringLiteral("moderator"),   QStringLiteral("member"),    QStringLiteral("subscriber"),
    QStringLiteral("vip"),       QStringLiteral("broadcaster"), QStringLiteral("verified"),  QStringLiteral("founder"),
};

// The two rankings differ in two names: likes and heart for likers, coins and coin for donators. A
// heart in a Top Donators file is therefore an unknown component.
QStringList rankingComponents(bool likers)
{
    return {QStringLiteral("avatar"), QStringLiteral("username"), QStringLiteral("spacer"),
            likers ? QStringLiteral("likes") : QStringLiteral("coins"),
            likers ? QStringLiteral("heart") : QStringLiteral("coin"),
            QStringLiteral("count"),  QStringLiteral("rank"),     QStringLiteral("label")};
}

// One ASCII letter and up to 47 more characters, so 48 at most. Anchoring makes the pattern cover
// the whole text; without it "a b" would pass on its first letter alone.
bool compositionIdIsSafe(const QString &id)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z][a-zA-Z0-9_-]{0,47}")));
    return pattern.match(id).hasMatch();
}

// Differs from the id rule only in allowing blanks after the first letter: "Top Fan" passes, "
// Fan" does not.
bool compositionRoleIsSafe(const QString &role)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z][a-zA-Z0-9 _-]{0,47}")));
    return pattern.match(role).hasMatch();
}

// The length is in UTF-16 units, so a character outside the basic plane counts as two and 50 of
// those fill the limit. Tabs and line breaks are refused as control characters. Empty text passes
// here; chatNode tests for that itself.
bool compositionPlainText(const Json &value)
{
    if (!value.is_string())
        return false;
    const QString text = QString::fromStdString(value.get<std::string>());
    if (text.size() > 100)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

// A non-string becomes an empty text instead of an error, so callers can look it up in a list of
// names right away: a whenPlatform of 5 simply matches no platform.
QString compositionText(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// An explicit null counts as absent, so a rule guarded by this test skips a key set to null.
bool compositionHas(const Json &node, const char *key)
{
    const auto found = node.find(key);
    return found != node.end() && !found->is_null();
}

// One walk over a composition: the node count and ids span all its trees.
class CompositionWalk {
public:
    explicit CompositionWalk(QStringList components) : _components(std::move(components)) {}

    // Takes a bare component name or an object. An object is checked for its type, its keys and
    // its id, then for its children, and last for the rules on single properties, so a fault in a
    // child is reported before one in its parent's properties.
    void chatNode(const Json &node, int depth)
    {
        // Runs before anything else, so bare names use up the node limit too and the recursion
        // stops at the depth limit.
        count(depth);
        if (node.is_string()) {
            const QString name = compositionText(node);
            if (!_components.contains(name))
                throw FormatException(QStringLiteral("Unknown shorthand component \"%1\".").arg(name));
            return;
        }
        if (!node.is_object())
            throw FormatException(QStringLiteral("Composition node must be an object or a component name."));
        const auto typeValue = node.find("type");
        // A missing or non-string type leaves this empty, which matches no group and no component.
        const QString type = typeValue != node.end() ? compositionText(*typeValue) : QString();
        const bool group = compositionGroupTypes.contains(type);
        if (typeValue == node.end() || !typeValue->is_string() || (!group && !_components.contains(type))) {
            // A string type is quoted as it is and another value as its JSON, so a type of 5 is
            // reported as "5" and a missing one as "".
            throw FormatException(QStringLiteral("Unknown composition component \"%1\".")
                                      .arg(typeValue != node.end() && typeValue->is_string() ? type
                                                                                              : QString::fromStdString(
                                                                                                    typeValue == node.end() ? std::string() : typeValue->dump())));
        }
        static const QStringList keys{QStringLiteral("type"),      QStringLiteral("id"),         QStringLiteral("layout"),
                                      QStringLiteral("children"),  QStringLiteral("role"),       QStringLiteral("text"),
                                      QStringLiteral("exclude"),   QStringLiteral("whenRole"),   QStringLiteral("unlessRole"),
                                      QStringLiteral("whenPlatform"), QStringLiteral("whenHasAvatar")};
        // The names are checked whatever their values, so an unknown key set to null still fails.
        for (auto entry = node.begin(); entry != node.end(); ++entry) {
            if (!keys.contains(QString::fromStdString(entry.key())))
                throw FormatException(QStringLiteral("Unknown composition node property."));
        }
        // Records the id before the children are visited, so a descendant cannot reuse it.
        checkId(node, QStringLiteral("Composition node IDs must be safe and unique."));
        if (group) {
            if (compositionHas(node, "layout")) {
                static const QStringList layouts{QStringLiteral("row"), QStringLiteral("column"), QStringLiteral("grid"),
                                                 QStringLiteral("stack")};
                // A row with a layout of grid fails here, since its type already fixes the
                // arrangement. A group may leave the layout out.
                if (type != QStringLiteral("group") || !layouts.contains(compositionText(node["layout"])))
                    throw FormatException(QStringLiteral("Invalid composition group layout."));
            }
            const auto children = node.find("children");
            // This limit is for one group. The node limit applies as well, so two groups of 40
            // under one root cannot both fit: they make 83 nodes.
            if (children == node.end() || !children->is_array() || children->empty() || children->size() > 40)
                throw FormatException(QStringLiteral("Group children must be a nonempty list (max 40)."));
            for (const Json &child : *children)
                chatNode(child, depth + 1);
        } else if (node.contains("layout") || node.contains("children")) {
            // The test before this counts a key set to null as present, so an avatar with null
            // children is refused as well.
            throw FormatException(QStringLiteral("Only groups may have layout and children."));
        }
        // All three selectors share one text rule. Only role is tied to a component type
        // afterwards; whenRole and unlessRole may stand on any node, groups included.
        for (const char *key : {"role", "whenRole", "unlessRole"}) {
            if (compositionHas(node, key) && !(node[key].is_string() && compositionRoleIsSafe(compositionText(node[key]))))
                throw FormatException(QStringLiteral("Invalid role selector %1.").arg(QLatin1String(key)));
        }
        if (compositionHas(node, "role") && type != QStringLiteral("role"))
            throw FormatException(QStringLiteral("role is only supported on role components."));
        if (compositionHas(node, "text") && (type != QStringLiteral("label") || !compositionPlainText(node["text"])))
            throw FormatException(QStringLiteral("Only label supports plain text (max 100)."));
        // A label whose text is null passes the previous check, which skips null, and is caught
        // here together with blank text.
        if (type == QStringLiteral("label")
            && (!compositionHas(node, "text") || compositionText(node["text"]).trimmed().isEmpty()))
            throw FormatException(QStringLiteral("A label requires text."));
        if (compositionHas(node, "exclude")) {
            const Json &exclude = node["exclude"];
            // An empty list is accepted. Once valid is false the loop below tests no further
            // names, because the left side of its && decides.
            bool valid = type == QStringLiteral("badges") && exclude.is_array() && exclude.size() <= 20;
            if (valid) {
                for (const Json &role : exclude)
                    valid = valid && role.is_string() && compositionRoleIsSafe(compositionText(role));
            }
            if (!valid)
                throw FormatException(QStringLiteral("badges.exclude requires a short list of role names."));
        }
        if (compositionHas(node, "whenPlatform")) {
            static const QStringList platforms{QStringLiteral("youtube"), QStringLiteral("twitch"),
                                               QStringLiteral("tiktok"), QStringLiteral("kick")};
            // The comparison is exact, so "YouTube" with capitals is refused.
            if (!platforms.contains(compositionText(node["whenPlatform"])))
                throw FormatException(QStringLiteral("Invalid whenPlatform condition."));
        }
        if (compositionHas(node, "whenHasAvatar") && !node["whenHasAvatar"].is_boolean())
            throw FormatException(QStringLiteral("whenHasAvatar must be boolean."));
    }

    // The ranking form of the walk knows four keys: type, id, children and text. Layout, role and
    // condition keys are refused as unknown. kindName serves only the error text and is handed
    // down unchanged.
    void rankingNode(const Json &node, int depth, const QString &kindName)
    {
        count(depth);
        if (node.is_string()) {
            const QString name = compositionText(node);
            if (!_components.contains(name))
                throw FormatException(QStringLiteral("Unknown component \"%1\".").arg(name));
            return;
        }
        // The order matters: indexing a const JSON object by a key it lacks is undefined, so
        // contains has to come before node["type"].
        if (!node.is_object() || !node.contains("type") || !node["type"].is_string())
            throw FormatException(QStringLiteral("Invalid composition node."));
        const QString type = compositionText(node["type"]);
        const bool group = compositionGroupTypes.contains(type);
        if (!group && !_components.contains(type))
            throw FormatException(QStringLiteral("Unknown %1 component \"%2\".").arg(kindName, type));
        static const QStringList keys{QStringLiteral("type"), QStringLiteral("id"), QStringLiteral("children"),
                                      QStringLiteral("text")};
        for (auto entry = node.begin(); entry != node.end(); ++entry) {
            if (!keys.contains(QString::fromStdString(entry.key())))
                throw FormatException(QStringLiteral("Unknown composition node property."));
        }
        // As in the chat walk, this comes before the children, so that a group's own id is taken
        // when they are checked.
        checkId(node, QStringLiteral("Node IDs must be safe and unique."));
        if (compositionHas(node, "text") && (type != QStringLiteral("label") || !compositionPlainText(node["text"])))
            throw FormatException(QStringLiteral("Only label accepts short, plain text."));
        if (group) {
            const auto children = node.find("children");
            if (children == node.end() || !children->is_array() || children->empty() || children->size() > 40)
                throw FormatException(QStringLiteral("Group requires 1–40 children."));
            for (const Json &child : *children)
                rankingNode(child, depth + 1, kindName);
        } else if (node.contains("children")) {
            throw FormatException(QStringLiteral("Only groups accept children."));
        }
    }

private:
    void count(int depth)
    {
        // The count goes up before it is compared, so the 80th node passes and the 81st throws.
        if (depth > compositionMaxDepth || ++_nodes > compositionMaxNodes)
            throw FormatException(QStringLiteral("Composition exceeds node/depth limits."));
    }

    void checkId(const Json &node, const QString &message)
    {
        // Ids are optional, and nodes without one never clash.
        if (!compositionHas(node, "id"))
            return;
        const Json &id = node["id"];
        const QString text = compositionText(id);
        if (!id.is_string() || !compositionIdIsSafe(text) || _ids.contains(text))
            throw FormatException(message);
        _ids.insert(text);
    }

    QStringList _components;
    int _nodes = 0;
    QSet<QString> _ids;
};

// Tests only for foreign keys. A missing key passes, so the callers check for the ones they need.
bool compositionEnvelopeOnly(const Json &json)
{
    for (auto entry = json.begin(); entry != json.end(); ++entry) {
        if (entry.key() != "layoutApiVersion" && entry.key() != "widgetType" && entry.key() != "composition")
            return false;
    }
    return true;
}

QString chatComposition(const Json &json)
{
    if (!compositionEnvelopeOnly(json))
        throw FormatException(QStringLiteral("Unknown composition layout property."));
    const auto composition = json.find("composition");
    // Four is the number of slot names accepted below. Only message is required.
    if (composition == json.end() || !composition->is_object() || composition->empty() || composition->size() > 4)
        throw FormatException(QStringLiteral("composition must define message and optional event layouts."));
    if (!composition->contains("message"))
        throw FormatException(QStringLiteral("Chat composition requires a message tree."));
    // One walk serves all the slots, so the limits are shared: 50 nodes in message and 31 in gift
    // make 81 and fail, and an id used in one cannot return in the other.
    CompositionWalk walk(chatComponents);
    for (auto tree = composition->begin(); tree != composition->end(); ++tree) {
        if (tree.key() != "message" && tree.key() != "gift" && tree.key() != "follow" && tree.key() != "subscription")
            throw FormatException(QStringLiteral("Unknown chat composition slot."));
        // Each slot starts again at depth 0, and its root may be a bare component name.
        walk.chatNode(tree.value(), 0);
    }
    return QString::fromStdString(composition->dump());
}

QString rankingComposition(const Json &json, const QString &widgetType)
{
    // fromLayout calls this for the two ranking kinds alone, so not being topLikers means
    // topDonators.
    const bool likers = widgetType == QStringLiteral("topLikers");
    const QString kindName = likers ? QStringLiteral("Top Likers") : QStringLiteral("Top Donators");
    const auto type = json.find("widgetType");
    // The file must name the very kind it is loaded for, so a Top Likers layout cannot be used for
    // Top Donators.
    if (type == json.end() || compositionText(*type) != widgetType || !compositionEnvelopeOnly(json))
        throw FormatException(QStringLiteral("Invalid %1 layout API v2 envelope.").arg(kindName));
    const auto composition = json.find("composition");
    // A size of one together with the presence of entry means that no other slot can be there.
    if (composition == json.end() || !composition->is_object() || composition->size() != 1
        || !composition->contains("entry"))
        throw FormatException(QStringLiteral("%1 composition requires entry.").arg(kindName));
    const Json &entry = (*composition)["entry"];
    // A bare name is a valid node further down but not as the root. The is_object test has to come
    // first, because value() throws the library's own error on anything else.
    if (!entry.is_object() || !compositionGroupTypes.contains(compositionText(entry.value("type", Json()))))
        throw FormatException(QStringLiteral("Entry root must be a group."));
    CompositionWalk walk(rankingComponents(likers));
    walk.rankingNode(entry, 0, kindName);
    return QString::fromStdString(composition->dump());
}

} // namespace

// Decides by kind first, then by version. Kinds without a composition accept version 1 alone,
// while chat and the rankings accept version 2 alone.
std::optional<QString> WidgetThemeComposition::fromLayout(const QString &layout, const QString &widgetType)
{
    const Json json = parseJson(layout.toUtf8());
    if (!json.is_object())
        throw FormatException(QStringLiteral("layout.json must be an object."));
    const auto version = json.find("layoutApiVersion");
    // Compared as a double, so 1.0 is version 1 too. The string "2" is no number and matches
    // neither version.
    const bool v1 = version != json.end() && version->is_number() && version->get<double>() == 1;
    const bool v2 = version != json.end() && version->is_number() && version->get<double>() == 2;
    const bool composed = widgetType == QStringLiteral("chat") || widgetType == QStringLiteral("topLikers")
                          || widgetType == QStringLiteral("topDonators");
    if (!composed) {
        if (v1)
            return std::nullopt;
        throw FormatException(QStringLiteral("This widget requires CSS layout API v1."));
    }
    // Other kinds have left by now, so not being chat leaves just the two rankings.
    if (v2 && widgetType != QStringLiteral("chat"))
        return rankingComposition(json, widgetType);
    // The file's own widgetType is tested here for chat, while rankingComposition does it for the
    // rankings. A chat file that names another kind, like any version 1 file of a composed kind,
    // ends at the throw below.
    if (v2 && compositionText(json.value("widgetType", Json())) == QStringLiteral("chat"))
        return chatComposition(json);
    throw FormatException(QStringLiteral("This widget requires a valid composition API v2 layout."));
}
