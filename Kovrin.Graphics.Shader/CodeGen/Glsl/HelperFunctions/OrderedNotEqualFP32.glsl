bool Helper_OrderedNotEqual(float a, float b)
{
    return a < b || a > b;
}
