#include "app/CommandLine.h"
#include "app/Console.h"

// Apart from the command line, so that the window module, which prints
// them, links neither the command line nor the commands it reaches.

namespace korvane {

QString LostOutputText(const QString& systemText)
{
    return QStringLiteral("korvane: вывод не записан полностью: %1\n").arg(systemText);
}

QString NoDisplayText()
{
    return QStringLiteral(
        "korvane: окно не открывается: нет дисплея, на котором его показать.\n"
        "Окну нужен рабочий стол: запустите korvane в графическом сеансе, а по SSH\n"
        "подключайтесь с «ssh -X», чтобы окно открылось на вашем экране.\n"
        "Без окна и без дисплея работают «korvane --show ФАЙЛ...» и\n"
        "«korvane --set ИМЯ=ЗНАЧЕНИЕ ФАЙЛ...» (подробнее: korvane --help).\n");
}

}  // namespace korvane
