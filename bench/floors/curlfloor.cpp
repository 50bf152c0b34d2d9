// curlfloor: what libcurl alone takes to register widgets. Sends the bytes that the daemon sends, one request
// after the other, each with a handle of its own, and prints the processor time of all but the first, in
// nanoseconds. The environment says where to (QWIXTD_SERVER_HOST) and how many (FLOOR_REQUESTS).

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
constexpr long dnsCacheSeconds = 5;
constexpr long timeoutSeconds = 180;
// Of ":k3y-0f/th3+dev1ce", the key of the device.
const char authorization[] = "Authorization: Basic OmszeS0wZi90aDMrZGV2MWNl";

std::size_t append(char *bytes, std::size_t size, std::size_t count, void *text)
{
    static_cast<std::string *>(text)->append(bytes, size * count);
    return size * count;
}

long long processorNs()
{
    timespec time = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return time.tv_sec * 1000000000LL + time.tv_nsec;
}

bool registerWidget(const std::string &url, int number)
{
    char body[100];
    std::snprintf(body, sizeof body, "id=d9&identifier=w%06d&name=Clock&type=t", number);
    std::string head;
    std::string answer;
    curl_slist *headers = curl_slist_append(nullptr, "Accept: application/json");
    headers = curl_slist_append(headers, authorization);
    CURL *const handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, dnsCacheSeconds);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, append);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &head);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    if (result != CURLE_OK || status != 200) {
        std::fprintf(stderr, "curlfloor: %s, status %ld\n", curl_easy_strerror(result), status);
        return false;
    }
    return true;
}
} // namespace

int main()
{
    const char *const host = std::getenv("QWIXTD_SERVER_HOST");
    const char *const requests = std::getenv("FLOOR_REQUESTS");
    if (host == nullptr || requests == nullptr) {
        return EXIT_FAILURE;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = std::string("https://") + host + "/api/v1/qwixt/apps";
    const int count = std::atoi(requests);
    // The first reads what only a first one reads.
    if (!registerWidget(url, 0)) {
        return EXIT_FAILURE;
    }
    const long long before = processorNs();
    for (int number = 1; number <= count; ++number) {
        if (!registerWidget(url, number)) {
            return EXIT_FAILURE;
        }
    }
    std::printf("%lld\n", processorNs() - before);
    return EXIT_SUCCESS;
}
