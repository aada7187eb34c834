#include <QtTest>
class TestStub : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestStub)
#include "test_database_studies.moc"
