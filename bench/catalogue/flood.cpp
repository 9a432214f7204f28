// One catalogue request against a server that floods its reply (bench/catalogue/run.sh starts
// one): prints the result, the time it took and the peak memory of this process.
//
// Usage: qalmor-flood-bench PORT
#include "catalogue/crud.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>

#include <QCoro/QCoroTask>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qalmor-flood-bench PORT\n");
        return 2;
    }
    Crud crud;
    // The connectivity check answers at once: only the reply is measured.
    crud.setHostResolver([](QString) -> QCoro::Task<QHostInfo> {
        QHostInfo info;
        info.setAddresses({QHostAddress::LocalHost});
        co_return info;
    });
    QElapsedTimer clock;
    clock.start();
    const CrudResult result =
        QCoro::waitFor(crud.postData(QStringLiteral("http://127.0.0.1:%1/api/flood").arg(argv[1]), {}));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("result=%s ms=%lld peak_rss_mb=%ld\n",
                result.isFailure() ? qPrintable(StatusRequest::text(result.failure())) : "success",
                static_cast<long long>(clock.elapsed()), usage.ru_maxrss / 1024);
    return 0;
}
