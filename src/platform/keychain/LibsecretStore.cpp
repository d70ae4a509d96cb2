/*
 * Talks to the Secret Service with libsecret's blocking calls. connectSecretService gets the
 * service and hands its reference to a LibsecretStore, whose lookup, store and remove first turn
 * the attributes into a Query. GLib errors end in fail(), which turns them into a KeychainError.
 * The smart pointers release tables, schemas and values, also when an exception leaves a method.
 */
#include "platform/keychain/LibsecretStore.h"

#include <libsecret/secret.h>

#include <cstring>

namespace platform::keychain {

namespace {

// Items carry this schema name, but lookups match on the attributes alone, so a secret stored
// with `secret-tool store` under the same attributes is found as well.
constexpr char kSchemaName[] = "org.quillmere.Secret";

// Takes ownership of error: its message is copied before it is freed, and callers must not touch
// it afterwards. A null error gives the reason "Unknown.".
[[noreturn]] void fail(const QString& what, GError* error)
{
    const QString reason = error ? QString::fromUtf8(error->message) : QStringLiteral("Unknown.");
    if (error)
        g_error_free(error);
    throw KeychainError((what + ": " + reason).toStdString());
}

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SchemaUnref {
    void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;
using SchemaPtr = std::unique_ptr<SecretSchema, SchemaUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// The table frees its keys and values with g_free, so both must come from GLib's allocator, as the
// copies from utf8Copy do.
HashTablePtr newStringTable()
{
    return HashTablePtr(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
}

gchar* utf8Copy(const QString& text)
{
    return g_strdup(text.toUtf8().constData());
}

// libsecret checks attributes against a schema: one that declares exactly these, as text.
struct Query {
    SchemaPtr schema;
    HashTablePtr attributes;
};

Query queryFor(const Attributes& attributes)
{
    checkAttributes(attributes);
    // The values here are type numbers packed into pointers, not memory, so they get no free
    // function.
    HashTablePtr types(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, nullptr));
    HashTablePtr values = newStringTable();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        g_hash_table_insert(types.get(), utf8Copy(it.key()),
                            GINT_TO_POINTER(SECRET_SCHEMA_ATTRIBUTE_STRING));
        // A second copy of the key, as each table frees its own.
        g_hash_table_insert(values.get(), utf8Copy(it.key()), utf8Copy(it.value()));
    }
    SchemaPtr schema(secret_schema_newv(kSchemaName, SECRET_SCHEMA_DONT_MATCH_NAME, types.get()));
    return {std::move(schema), std::move(values)};
}

class LibsecretStore final : public SecretStore {
public:
    // Takes over the caller's reference to service, which the destructor gives back; a copied
    // store would release it twice.
    explicit LibsecretStore(SecretService* service) : service_(service) {}
    ~LibsecretStore() override { g_object_unref(service_); }
    LibsecretStore(const LibsecretStore&) = delete;
    LibsecretStore& operator=(const LibsecretStore&) = delete;

    std::optional<QByteArray> lookup(const Attributes& attributes) override
    {
        const Query query = queryFor(attributes);
        GError* error = nullptr;
        // Unlocks (the service may ask the user) and loads the secret of the first match.
        GList* items = secret_service_search_sync(
            service_, query.schema.get(), query.attributes.get(),
            static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
            nullptr, &error);
        // A null list also means no match, so error has to be tested first.
        if (error)
            fail(QStringLiteral("Cannot read the Secret Service"), error);
        if (!items)
            return std::nullopt;
        // The value comes with a reference of its own and so outlives the items freed next.
        ValuePtr value(secret_item_get_secret(SECRET_ITEM(items->data)));
        g_list_free_full(items, g_object_unref);
        // Found but not unlocked: the secret exists, so "none" would be a lie that leads a
        // caller to make and store a new one over it.
        if (!value)
            throw KeychainError("The keyring that holds the secret is locked.");
        gsize length = 0;
        // The bytes belong to value, so the QByteArray copies them before value goes.
        const gchar* bytes = secret_value_get(value.get(), &length);
        return QByteArray(bytes, static_cast<qsizetype>(length));
    }

    void store(const QString& label, const Attributes& attributes,
               const QByteArray& secret) override
    {
        checkSecret(secret);
        const Query query = queryFor(attributes);
        ValuePtr value(secret_value_new(secret.constData(), secret.size(), "text/plain"));
        GError* error = nullptr;
        if (!secret_service_store_sync(service_, query.schema.get(), query.attributes.get(),
                                       SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
                                       value.get(), nullptr, &error))
            fail(QStringLiteral("Cannot store \"%1\" in the Secret Service").arg(label), error);
    }

    bool remove(const Attributes& attributes) override
    {
        const Query query = queryFor(attributes);
        GError* error = nullptr;
        const gboolean removed = secret_service_clear_sync(service_, query.schema.get(),
                                                           query.attributes.get(), nullptr, &error);
        // FALSE stands for both nothing removed and a failure; only error tells them apart.
        if (error)
            fail(QStringLiteral("Cannot delete from the Secret Service"), error);
        return removed;
    }

    QString where() const override { return QStringLiteral("the Secret Service"); }

private:
    SecretService* service_;
};

} // namespace

std::unique_ptr<SecretStore> connectSecretService()
{
    GError* error = nullptr;
    // Opening the session now makes a service that cannot give one fail here, where
    // openSecretStore can still turn to key files, rather than at the first lookup.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service)
        fail(QStringLiteral("Cannot reach the Secret Service"), error);
    return std::make_unique<LibsecretStore>(service);
}

} // namespace platform::keychain
