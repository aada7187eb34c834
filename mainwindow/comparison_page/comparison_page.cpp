#include "comparison_page.h"

ComparisonPage::ComparisonPage(QObject *parent) : QObject(parent)
{
}
