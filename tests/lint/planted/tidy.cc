// Planted fault for the clang-tidy test: a class that owns a resource, with a destructor and
// no copy or move operations.
class Owner {
public:
    ~Owner() { delete p_; }

private:
    int* p_ = nullptr;
};
