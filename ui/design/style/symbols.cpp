#include "ui/design/style/symbols.h"

#include <QHash>

namespace tc {

const std::vector<SymbolGlyph>& symbolTable() {
    static const std::vector<SymbolGlyph> table = {
    {QStringLiteral("app"), QStringLiteral("apps"), 0xe5c3},
    {QStringLiteral("app.badge.checkmark"), QStringLiteral("app_registration"), 0xef40},
    {QStringLiteral("app.connected.to.app.below.fill"), QStringLiteral("account_tree"), 0xe97a},
    {QStringLiteral("arrow.down.circle"), QStringLiteral("arrow_circle_down"), 0xf181},
    {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("download_for_offline"), 0xf000},
    {QStringLiteral("arrow.down.doc"), QStringLiteral("file_download"), 0xe2c4},
    {QStringLiteral("arrow.down.right"), QStringLiteral("south_east"), 0xf1e4},
    {QStringLiteral("arrow.forward"), QStringLiteral("arrow_forward"), 0xe5c8},
    {QStringLiteral("arrow.right"), QStringLiteral("arrow_right_alt"), 0xe941},
    {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("autorenew"), 0xe863},
    {QStringLiteral("arrow.up.circle"), QStringLiteral("arrow_circle_up"), 0xf182},
    {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("arrow_circle_up"), 0xf182},
    {QStringLiteral("arrow.up.doc"), QStringLiteral("upload_file"), 0xe9fc},
    {QStringLiteral("arrow.up.right"), QStringLiteral("north_east"), 0xf1e1},
    {QStringLiteral("battery.100"), QStringLiteral("battery_full"), 0xe1a4},
    {QStringLiteral("battery.100.bolt"), QStringLiteral("battery_charging_full"), 0xe1a3},
    {QStringLiteral("battery.25"), QStringLiteral("battery_2_bar"), 0xebe0},
    {QStringLiteral("bolt"), QStringLiteral("bolt"), 0xea0b},
    {QStringLiteral("bolt.fill"), QStringLiteral("bolt"), 0xea0b},
    {QStringLiteral("chart.bar"), QStringLiteral("bar_chart"), 0xe26b},
    {QStringLiteral("chart.line.flattrend.xyaxis"), QStringLiteral("trending_flat"), 0xe8e4},
    {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("trending_up"), 0xe8e5},
    {QStringLiteral("checkmark.circle"), QStringLiteral("check_circle_outline"), 0xe92d},
    {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle"), 0xe86c},
    {QStringLiteral("checkmark.seal"), QStringLiteral("verified"), 0xef76},
    {QStringLiteral("checkmark.seal.fill"), QStringLiteral("verified"), 0xef76},
    {QStringLiteral("checkmark.shield.fill"), QStringLiteral("verified_user"), 0xe8e8},
    {QStringLiteral("chevron.down"), QStringLiteral("expand_more"), 0xe5cf},
    {QStringLiteral("chevron.right"), QStringLiteral("chevron_right"), 0xe5cc},
    {QStringLiteral("chevron.up"), QStringLiteral("expand_less"), 0xe5ce},
    {QStringLiteral("circle.dotted.circle"), QStringLiteral("donut_large"), 0xe917},
    {QStringLiteral("circle.fill"), QStringLiteral("circle"), 0xef4a},
    {QStringLiteral("clock"), QStringLiteral("schedule"), 0xe8b5},
    {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("update"), 0xe923},
    {QStringLiteral("clock.badge.exclamationmark"), QStringLiteral("pending_actions"), 0xf1bb},
    {QStringLiteral("cpu"), QStringLiteral("memory"), 0xe322},
    {QStringLiteral("cpu.fill"), QStringLiteral("developer_board"), 0xe30d},
    {QStringLiteral("doc"), QStringLiteral("description"), 0xe873},
    {QStringLiteral("doc.on.doc"), QStringLiteral("content_copy"), 0xe14d},
    {QStringLiteral("doc.text"), QStringLiteral("description"), 0xe873},
    {QStringLiteral("exclamationmark.bubble"), QStringLiteral("feedback"), 0xe87f},
    {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("error"), 0xe000},
    {QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("gpp_maybe"), 0xf014},
    {QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning_amber"), 0xf083},
    {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning"), 0xe002},
    {QStringLiteral("externaldrive"), QStringLiteral("storage"), 0xe1db},
    {QStringLiteral("externaldrive.fill"), QStringLiteral("storage"), 0xe1db},
    {QStringLiteral("eye.fill"), QStringLiteral("visibility"), 0xe8f4},
    {QStringLiteral("flame"), QStringLiteral("local_fire_department"), 0xef55},
    {QStringLiteral("flame.fill"), QStringLiteral("local_fire_department"), 0xef55},
    {QStringLiteral("folder"), QStringLiteral("folder"), 0xe2c7},
    {QStringLiteral("gauge.with.dots.needle.67percent"), QStringLiteral("speed"), 0xe9e4},
    {QStringLiteral("gear"), QStringLiteral("settings"), 0xe8b8},
    {QStringLiteral("gearshape"), QStringLiteral("settings"), 0xe8b8},
    {QStringLiteral("gearshape.2"), QStringLiteral("settings_suggest"), 0xf05e},
    {QStringLiteral("globe"), QStringLiteral("public"), 0xe80b},
    {QStringLiteral("hammer"), QStringLiteral("build"), 0xe869},
    {QStringLiteral("hand.raised.fill"), QStringLiteral("back_hand"), 0xe764},
    {QStringLiteral("info.circle"), QStringLiteral("info_outline"), 0xe88f},
    {QStringLiteral("internaldrive"), QStringLiteral("dns"), 0xe875},
    {QStringLiteral("internaldrive.fill"), QStringLiteral("dns"), 0xe875},
    {QStringLiteral("lightbulb"), QStringLiteral("lightbulb"), 0xe0f0},
    {QStringLiteral("list.bullet.rectangle"), QStringLiteral("list_alt"), 0xe0ee},
    {QStringLiteral("lock.fill"), QStringLiteral("lock"), 0xe897},
    {QStringLiteral("macwindow"), QStringLiteral("web_asset"), 0xe069},
    {QStringLiteral("memorychip"), QStringLiteral("memory"), 0xe322},
    {QStringLiteral("menubar.arrow.up.rectangle"), QStringLiteral("call_to_action"), 0xe06c},
    {QStringLiteral("minus.circle.fill"), QStringLiteral("do_not_disturb_on"), 0xe644},
    {QStringLiteral("moon.zzz"), QStringLiteral("bedtime"), 0xef44},
    {QStringLiteral("network"), QStringLiteral("lan"), 0xeb2f},
    {QStringLiteral("paintbrush"), QStringLiteral("brush"), 0xe3ae},
    {QStringLiteral("person"), QStringLiteral("person"), 0xe7fd},
    {QStringLiteral("person.crop.circle"), QStringLiteral("account_circle"), 0xe853},
    {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("hub"), 0xe9f4},
    {QStringLiteral("power"), QStringLiteral("power_settings_new"), 0xe8ac},
    {QStringLiteral("questionmark.circle"), QStringLiteral("help_outline"), 0xe8fd},
    {QStringLiteral("questionmark.circle.fill"), QStringLiteral("help"), 0xe887},
    {QStringLiteral("rectangle.lefthalf.filled"), QStringLiteral("vertical_split"), 0xe949},
    {QStringLiteral("shield.fill"), QStringLiteral("shield"), 0xe9e0},
    {QStringLiteral("slider.horizontal.3"), QStringLiteral("tune"), 0xe429},
    {QStringLiteral("sparkles"), QStringLiteral("auto_awesome"), 0xe65f},
    {QStringLiteral("speedometer"), QStringLiteral("speed"), 0xe9e4},
    {QStringLiteral("square.dashed"), QStringLiteral("select_all"), 0xe162},
    {QStringLiteral("square.grid.2x2"), QStringLiteral("grid_view"), 0xe9b0},
    {QStringLiteral("square.grid.2x2.fill"), QStringLiteral("grid_view"), 0xe9b0},
    {QStringLiteral("textformat.123"), QStringLiteral("pin"), 0xf045},
    {QStringLiteral("thermometer.medium"), QStringLiteral("thermostat"), 0xf076},
    {QStringLiteral("trash"), QStringLiteral("delete"), 0xe872},
    {QStringLiteral("trash.slash.fill"), QStringLiteral("delete_forever"), 0xe92b},
    {QStringLiteral("wifi.router"), QStringLiteral("router"), 0xe328},
    {QStringLiteral("xmark"), QStringLiteral("close"), 0xe5cd},
    {QStringLiteral("xmark.circle"), QStringLiteral("highlight_off"), 0xe888},
    {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel"), 0xe5c9},
    {QStringLiteral("xmark.shield.fill"), QStringLiteral("gpp_bad"), 0xf012},
    };
    return table;
}

const SymbolGlyph* symbolFor(const QString& name) {
    static const QHash<QString, const SymbolGlyph*> index = [] {
        QHash<QString, const SymbolGlyph*> h;
        for (const SymbolGlyph& g : symbolTable()) h.insert(g.name, &g);
        return h;
    }();
    return index.value(name, nullptr);
}

QString symbolFontPath() {
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

}  // namespace tc
